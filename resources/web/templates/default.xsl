<?xml version="1.0" encoding="UTF-8"?>
<!-- The home page; input: the configuration file with the categories file's
     categories appended to its root. The program fills spanLogo, the
     selection summary in spanSelectionInfo and spanNewVersionAvailable. -->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:output method="html" encoding="UTF-8" indent="no"
      doctype-public="-//W3C//DTD HTML 4.01 Transitional//EN"
      doctype-system="http://www.w3.org/TR/html4/loose.dtd"/>

  <xsl:template match="/">
    <xsl:variable name="name" select="config/versionInfo/@name"/>
    <html>
      <head>
        <title>Welcome to the <xsl:value-of select="$name"/></title>
        <link rel="stylesheet" type="text/css" href="../styles/styles.css"/>
        <script type="text/javascript" src="../js/browser.js"></script>
        <script type="text/javascript" src="../js/results.js"></script>
      </head>
      <body>
        <span id="spanLogo">
          <xsl:apply-templates select="config/bannerInfo[1]"/>
        </span>
        <h3 class="PB10">
          <xsl:text>Welcome to </xsl:text>
          <span id="spanVersionName">
            <xsl:value-of select="$name"/>
            <xsl:if test="string(config/versionInfo/@version)">
              <xsl:text> </xsl:text>
              <xsl:value-of select="config/versionInfo/@version"/>
            </xsl:if>
          </span>
        </h3>
        <p class="P08">
          <xsl:value-of select="$name"/>
          <xsl:text> searches many job sites at once and gathers the offers it finds on one page, sorted by category and site. Tell it where to look and what to look for, press Go, and watch the results come in.</xsl:text>
        </p>
        <span id="spanNewVersionAvailable"></span>
        <table border="0" cellspacing="0" cellpadding="3">
          <tr>
            <td valign="top"><img src="../images/Paragraphs/10.png" alt="1"/></td>
            <td class="P08">
              <xsl:text>Choose the sites to search on the </xsl:text>
              <a href="doShowCategories">Categories</a>
              <xsl:text> page of the options panel: tick whole categories or single sites.</xsl:text>
              <xsl:if test="config/categories/category">
                <br/>
                <xsl:text>Categories: </xsl:text>
                <xsl:for-each select="config/categories/category">
                  <xsl:if test="position() &gt; 1">, </xsl:if>
                  <xsl:value-of select="@name"/>
                </xsl:for-each>
                <xsl:text>.</xsl:text>
              </xsl:if>
            </td>
          </tr>
          <tr>
            <td valign="top"><img src="../images/Paragraphs/20.png" alt="2"/></td>
            <td class="P08">
              <xsl:text>Narrow the search to states, territories or provinces and choose how recent the offers must be on the </xsl:text>
              <a href="doShowStates">States</a>
              <xsl:text> page.</xsl:text>
            </td>
          </tr>
          <tr>
            <td valign="top"><img src="../images/Paragraphs/30.png" alt="3"/></td>
            <td class="P08">
              <xsl:text>Type the words to look for into the search box of the search bar and choose whether an offer must hold all of them (using And) or any of them (using Or).</xsl:text>
            </td>
          </tr>
          <tr>
            <td valign="top"><img src="../images/Paragraphs/40.png" alt="4"/></td>
            <td class="P08">
              <xsl:text>Press Go. The results page opens and fills while the sites are read; Stop ends the search early.</xsl:text>
            </td>
          </tr>
          <tr>
            <td valign="top"><img src="../images/Paragraphs/50.png" alt="5"/></td>
            <td class="P08">
              <xsl:text>Click an offer to open it in your web browser. Save As keeps the results as a document that you can open again, or as a web page.</xsl:text>
            </td>
          </tr>
          <tr>
            <td valign="top"><img src="../images/Paragraphs/60.png" alt="6"/></td>
            <td class="P08">
              <xsl:text>Make categories of your own with the category wizard, and add sites that </xsl:text>
              <xsl:value-of select="$name"/>
              <xsl:text> does not know yet.</xsl:text>
            </td>
          </tr>
        </table>
        <hr/>
        <div id="spanSelectionInfo" class="P08">
          <img id="imgInfoSelection" src="../images/edit/infoone16x16.gif" alt="" align="absmiddle"/>
          <xsl:text> </xsl:text>
          <b>Your next search</b>
          <br/>
          <xsl:text>Search for: </xsl:text>
          <b><span id="spanSearchFor"></span></b>
          <br/>
          <span id="spanSelSites"></span>
          <span id="spanSites">sites to be searched</span>
          <xsl:text> (</xsl:text>
          <a href="doShowCategories">change</a>
          <xsl:text>)</xsl:text>
          <br/>
          <span id="spanSelStates"></span>
          <span id="spanStates"></span>
          <xsl:text>state(s) or area(s) (</xsl:text>
          <a href="doShowStates">change</a>
          <xsl:text>)</xsl:text>
          <br/>
          <xsl:text>Posted: </xsl:text>
          <span id="spanPostDate"></span>
        </div>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="bannerInfo">
    <table width="100%" border="0" cellspacing="0" cellpadding="0" bgcolor="#{@bgcolor}">
      <tr>
        <td align="center">
          <xsl:choose>
            <xsl:when test="starts-with(translate(substring(@url, 1, 8), 'HTPS', 'htps'), 'http://')
                         or starts-with(translate(substring(@url, 1, 8), 'HTPS', 'htps'), 'https://')">
              <a target="_kestrix" href="{@url}"><img src="../images/logo/{@file}" border="0" alt=""/></a>
            </xsl:when>
            <xsl:otherwise>
              <img src="../images/logo/{@file}" border="0" alt=""/>
            </xsl:otherwise>
          </xsl:choose>
        </td>
      </tr>
    </table>
  </xsl:template>

</xsl:stylesheet>
