<?xml version="1.0" encoding="UTF-8"?>
<!-- The live results page. The program fills it while a search runs through
     the ids given here (lists ul*, counters span*ItemsCountIn and
     spanSiteResultsCount*, statuses spSiteStatus*), so the ids must stay
     exactly as they are built below. -->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:kx="urn:kestrix:xslt-functions"
    exclude-result-prefixes="kx">

  <xsl:output method="html" encoding="UTF-8" indent="no"
      doctype-public="-//W3C//DTD HTML 4.01 Transitional//EN"
      doctype-system="http://www.w3.org/TR/html4/loose.dtd"/>

  <xsl:template match="/">
    <html>
      <head>
        <title><xsl:value-of select="kxSearchResults/versionInfo/@name"/> Search Results</title>
        <link rel="stylesheet" type="text/css" href="../styles/styles.css"/>
        <script type="text/javascript" src="../js/browser.js"></script>
        <script type="text/javascript" src="../js/results.js"></script>
      </head>
      <body>
        <xsl:apply-templates select="kxSearchResults/bannerInfo[1]"/>
        <xsl:apply-templates select="kxSearchResults/searchInfo[1]"/>
        <xsl:apply-templates select="kxSearchResults/categories/category"/>
      </body>
    </html>
  </xsl:template>

  <!-- The banner: the picture, linked when its address is a web address. -->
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

  <xsl:template match="searchInfo">
    <br/>
    <table border="0" cellspacing="0" cellpadding="1">
      <tr>
        <td width="14" valign="middle">
          <img id="imgSearchCriteria" src="../images/bullets/minus.gif" class="hand" alt=""
               onclick="expandCollapseSearch();"/>
        </td>
        <td class="PB08">Search criteria:</td>
      </tr>
      <tr id="trSearchCriteria">
        <td></td>
        <td>
          <table border="0" cellspacing="0" cellpadding="1">
            <tr>
              <td class="P08">Search for:</td>
              <td class="PB08"><xsl:value-of select="@queryString"/></td>
            </tr>
            <tr>
              <td class="P08">Boolean command:</td>
              <td class="P08">using <xsl:value-of select="@searchTypeFS"/></td>
            </tr>
            <tr>
              <td class="P08" valign="top">States:</td>
              <td class="P08">
                <xsl:for-each select="states/state">
                  <xsl:value-of select="@name"/>
                  <xsl:text>; </xsl:text>
                </xsl:for-each>
              </td>
            </tr>
            <tr>
              <td class="P08" colspan="2">Posted time retrieval: <xsl:value-of select="@postDateFS"/></td>
            </tr>
          </table>
        </td>
      </tr>
      <tr>
        <td width="14" valign="middle">
          <img id="imgNJSearchCriteria" src="../images/bullets/minus.gif" class="hand" alt=""
               onclick="expandCollapseCategory('NJSearchCriteria');"/>
        </td>
        <td class="PB08">Non-Job Search Criteria:</td>
      </tr>
      <tr id="trNJSearchCriteria">
        <td></td>
        <td>
          <table border="0" cellspacing="0" cellpadding="1">
            <tr>
              <td class="P08">Search for:</td>
              <td class="PB08"><xsl:value-of select="@queryString"/></td>
            </tr>
            <tr>
              <td class="P08">Boolean command:</td>
              <td class="P08">using <xsl:value-of select="@searchTypeFS"/></td>
            </tr>
            <tr>
              <td class="P08">States:</td>
              <td class="P08">Not Applicable</td>
            </tr>
            <tr>
              <td class="P08" colspan="2">Posted time retrieval: Not Applicable</td>
            </tr>
          </table>
        </td>
      </tr>
    </table>
    <br/>
  </xsl:template>

  <xsl:template match="category">
    <!-- A saved document keeps only the names: its category id is made from
         the name as the search made it, blanks turned into "_". -->
    <xsl:variable name="catId"
        select="kx:getSafeXmlString(concat(@catid, translate(@name[not(../@catid)], ' ', '_')))"/>
    <xsl:variable name="collapsed" select="string(expanded) = '0'"/>
    <table width="100%" border="0" cellspacing="0" cellpadding="1">
      <tr>
        <td width="14" valign="middle">
          <img id="img{$catId}" class="hand" alt="">
            <xsl:attribute name="src">
              <xsl:choose>
                <xsl:when test="$collapsed">../images/bullets/plus.gif</xsl:when>
                <xsl:otherwise>../images/bullets/minus.gif</xsl:otherwise>
              </xsl:choose>
            </xsl:attribute>
            <xsl:attribute name="onclick">
              <xsl:text>expandCollapseCategory(</xsl:text>
              <xsl:call-template name="js-string">
                <xsl:with-param name="text" select="$catId"/>
              </xsl:call-template>
              <xsl:text>);</xsl:text>
            </xsl:attribute>
          </img>
        </td>
        <td>
          <span class="PB08"><xsl:value-of select="@name"/></span>
          <xsl:text> </xsl:text>
          <span id="span{$catId}ItemsCount" class="P08">(<span id="span{$catId}ItemsCountIn" style="color:#008000"><xsl:value-of select="count(site/result)"/></span> items)</span>
        </td>
      </tr>
      <tr id="tr{$catId}">
        <xsl:if test="$collapsed">
          <xsl:attribute name="style">display:none</xsl:attribute>
        </xsl:if>
        <td></td>
        <td>
          <span class="P08">
            <span class="action">
              <xsl:attribute name="onclick">
                <xsl:for-each select="site">
                  <xsl:text>expandCategory(</xsl:text>
                  <xsl:call-template name="js-string">
                    <xsl:with-param name="text" select="concat($catId, '____', kx:getSafeXmlString(string(@name)))"/>
                  </xsl:call-template>
                  <xsl:text>);</xsl:text>
                </xsl:for-each>
              </xsl:attribute>
              <xsl:text>Expand All</xsl:text>
            </span>
            <xsl:text> | </xsl:text>
            <span class="action">
              <xsl:attribute name="onclick">
                <xsl:for-each select="site">
                  <xsl:text>collapseCategory(</xsl:text>
                  <xsl:call-template name="js-string">
                    <xsl:with-param name="text" select="concat($catId, '____', kx:getSafeXmlString(string(@name)))"/>
                  </xsl:call-template>
                  <xsl:text>);</xsl:text>
                </xsl:for-each>
              </xsl:attribute>
              <xsl:text>Collapse All</xsl:text>
            </span>
          </span>
          <xsl:apply-templates select="site">
            <xsl:with-param name="catId" select="$catId"/>
          </xsl:apply-templates>
        </td>
      </tr>
    </table>
  </xsl:template>

  <xsl:template match="site">
    <xsl:param name="catId"/>
    <xsl:variable name="id" select="concat($catId, '____', kx:getSafeXmlString(string(@name)))"/>
    <table border="0" cellspacing="0" cellpadding="1">
      <tr>
        <td width="14" valign="middle">
          <img id="img{$id}" src="../images/bullets/minus.gif" class="hand" alt="">
            <xsl:attribute name="onclick">
              <xsl:text>expandCollapseCategorySite(</xsl:text>
              <xsl:call-template name="js-string">
                <xsl:with-param name="text" select="$id"/>
              </xsl:call-template>
              <xsl:text>);</xsl:text>
            </xsl:attribute>
          </img>
        </td>
        <td class="P08">
          <b><xsl:value-of select="@name"/></b>
          <xsl:if test="string(@home)">
            <xsl:text> (</xsl:text>
            <xsl:call-template name="web-link">
              <xsl:with-param name="href" select="@home"/>
              <xsl:with-param name="text" select="@home"/>
              <xsl:with-param name="target" select="'_blank'"/>
            </xsl:call-template>
            <xsl:text>)</xsl:text>
          </xsl:if>
          <xsl:text> </xsl:text>
          <span id="spanSiteResultsCount{$id}" style="color:#008000"><xsl:value-of select="count(result)"/></span>
          <xsl:text> items. </xsl:text>
          <span id="spSiteStatus{$id}" style="color:#800000">
            <xsl:choose>
              <xsl:when test="@failed = '1'">Not Available</xsl:when>
              <xsl:when test="@processed = '0'">Processing ...</xsl:when>
            </xsl:choose>
          </span>
        </td>
      </tr>
      <tr id="tr{$id}">
        <td></td>
        <td>
          <ol id="ul{$id}">
            <xsl:apply-templates select="result"/>
          </ol>
        </td>
      </tr>
    </table>
  </xsl:template>

  <xsl:template match="result">
    <li>
      <xsl:choose>
        <xsl:when test="string(@openurl)
                        and (starts-with(translate(substring(@openurl, 1, 8), 'HTPS', 'htps'), 'http://')
                             or starts-with(translate(substring(@openurl, 1, 8), 'HTPS', 'htps'), 'https://'))
                        and (starts-with(translate(substring(@href, 1, 8), 'HTPS', 'htps'), 'http://')
                             or starts-with(translate(substring(@href, 1, 8), 'HTPS', 'htps'), 'https://'))">
          <!-- Both addresses travel as data: the script never sees them as code. -->
          <a href="{@href}" data-openroot="{@openurl}" data-href="{@href}"
             onclick="return openByRootLink(this);"><xsl:value-of select="@text"/></a>
        </xsl:when>
        <xsl:otherwise>
          <xsl:call-template name="web-link">
            <xsl:with-param name="href" select="@href"/>
            <xsl:with-param name="text" select="@text"/>
            <xsl:with-param name="target" select="'_kestrix'"/>
          </xsl:call-template>
        </xsl:otherwise>
      </xsl:choose>
      <xsl:if test="string(@descr)">, <xsl:value-of select="@descr"/></xsl:if>
      <xsl:if test="string(@descrlong)"><br/><xsl:value-of select="@descrlong"/></xsl:if>
      <xsl:if test="string(@company)"><br/>Company: <b><xsl:value-of select="@company"/></b></xsl:if>
      <xsl:if test="string(@location)"><br/>Location: <font color="#008000"><xsl:value-of select="@location"/></font></xsl:if>
      <xsl:if test="string(@state)"><br/>State: <font color="#000080"><xsl:value-of select="@state"/></font></xsl:if>
      <br/>
    </li>
  </xsl:template>

  <!-- A link only to a web address; anything else is shown as plain text. -->
  <xsl:template name="web-link">
    <xsl:param name="href"/>
    <xsl:param name="text"/>
    <xsl:param name="target"/>
    <xsl:variable name="scheme" select="translate(substring($href, 1, 8), 'HTPS', 'htps')"/>
    <xsl:choose>
      <xsl:when test="starts-with($scheme, 'http://') or starts-with($scheme, 'https://')">
        <a target="{$target}" href="{$href}"><xsl:value-of select="$text"/></a>
      </xsl:when>
      <xsl:otherwise>
        <span><xsl:value-of select="$text"/></span>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- A single-quoted script string: backslashes, quotes and line breaks escaped. -->
  <xsl:template name="js-string">
    <xsl:param name="text"/>
    <xsl:variable name="s1">
      <xsl:call-template name="replace">
        <xsl:with-param name="text" select="$text"/>
        <xsl:with-param name="what" select="'\'"/>
        <xsl:with-param name="with" select="'\\'"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="s2">
      <xsl:call-template name="replace">
        <xsl:with-param name="text" select="string($s1)"/>
        <xsl:with-param name="what">'</xsl:with-param>
        <xsl:with-param name="with">\'</xsl:with-param>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="s3">
      <xsl:call-template name="replace">
        <xsl:with-param name="text" select="string($s2)"/>
        <xsl:with-param name="what" select="'&#10;'"/>
        <xsl:with-param name="with" select="'\n'"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:text>'</xsl:text>
    <xsl:call-template name="replace">
      <xsl:with-param name="text" select="string($s3)"/>
      <xsl:with-param name="what" select="'&#13;'"/>
      <xsl:with-param name="with" select="'\r'"/>
    </xsl:call-template>
    <xsl:text>'</xsl:text>
  </xsl:template>

  <xsl:template name="replace">
    <xsl:param name="text"/>
    <xsl:param name="what"/>
    <xsl:param name="with"/>
    <xsl:choose>
      <xsl:when test="contains($text, $what)">
        <xsl:value-of select="substring-before($text, $what)"/>
        <xsl:value-of select="$with"/>
        <xsl:call-template name="replace">
          <xsl:with-param name="text" select="substring-after($text, $what)"/>
          <xsl:with-param name="what" select="$what"/>
          <xsl:with-param name="with" select="$with"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="$text"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

</xsl:stylesheet>
