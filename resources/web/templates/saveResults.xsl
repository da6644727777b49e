<?xml version="1.0" encoding="UTF-8"?>
<!-- The results page as a file of its own (Save As, HTML): no ids, no
     expanding and collapsing, no statuses; its style sheet and script stand
     inline, so the page needs nothing beside it. -->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:output method="html" encoding="UTF-8" indent="no"
      doctype-public="-//W3C//DTD HTML 4.01 Transitional//EN"
      doctype-system="http://www.w3.org/TR/html4/loose.dtd"/>

  <xsl:template match="/">
    <html>
      <head>
        <title><xsl:value-of select="kxSearchResults/versionInfo/@name"/> Search Results</title>
        <style type="text/css">
<xsl:text><![CDATA[
body {
    font-family: Tahoma, Verdana, "DejaVu Sans", sans-serif;
    font-size: 8pt;
    color: #000000;
    background-color: #ffffff;
    margin: 5px;
}

td, th, li {
    font-family: Tahoma, Verdana, "DejaVu Sans", sans-serif;
    font-size: 8pt;
}

.P08 {
    font-size: 8pt;
}

.PB08 {
    font-size: 8pt;
    font-weight: bold;
}

.PB10 {
    font-size: 10pt;
    font-weight: bold;
}

a {
    color: #000090;
    text-decoration: none;
}

a:hover {
    text-decoration: underline;
}

.hand {
    cursor: pointer;
}

/* Page actions that are scripts, not links: drawn like links. */
.action {
    color: #000090;
    cursor: pointer;
}

.action:hover {
    text-decoration: underline;
}

hr {
    height: 1px;
    width: 180px;
    border: 0;
    color: #808080;
    background-color: #808080;
    text-align: left;
    margin-left: 0;
}

img {
    border: 0;
}

ol {
    margin-top: 2px;
    margin-bottom: 4px;
}
]]></xsl:text>
        </style>
        <script type="text/javascript">
<xsl:text><![CDATA[
function isWebAddress(url) {
    return typeof url == "string" && /^https?:\/\//i.test(url);
}
function openByRoot(rootUrl, realUrl) {
    if (isWebAddress(rootUrl)) {
        window.open(rootUrl, "_kestrix");
    }
    if (isWebAddress(realUrl)) {
        window.setTimeout(function () {
            window.open(realUrl, "_kestrix");
        }, 10000);
    }
    return false;
}
function openByRootLink(link) {
    openByRoot(link.getAttribute("data-openroot"), link.getAttribute("data-href"));
    return false;
}
]]></xsl:text>
        </script>
      </head>
      <body>
        <xsl:apply-templates select="kxSearchResults/bannerInfo[1]"/>
        <xsl:apply-templates select="kxSearchResults/searchInfo[1]"/>
        <xsl:apply-templates select="kxSearchResults/categories/category"/>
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

  <xsl:template match="searchInfo">
    <br/>
    <table border="0" cellspacing="0" cellpadding="1">
      <tr>
        <td class="PB08" colspan="2">Search criteria:</td>
      </tr>
      <tr>
        <td class="P08">Search for:</td>
        <td class="PB08"><xsl:value-of select="@queryString"/></td>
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
      <tr>
        <td class="PB08" colspan="2">Non-Job Search Criteria:</td>
      </tr>
      <tr>
        <td class="P08">Search for:</td>
        <td class="PB08"><xsl:value-of select="@queryString"/></td>
      </tr>
      <tr>
        <td class="P08">States:</td>
        <td class="P08">Not Applicable</td>
      </tr>
      <tr>
        <td class="P08" colspan="2">Posted time retrieval: Not Applicable</td>
      </tr>
    </table>
    <br/>
  </xsl:template>

  <xsl:template match="category">
    <table width="100%" border="0" cellspacing="0" cellpadding="1">
      <tr>
        <td>
          <span class="PB08"><xsl:value-of select="@name"/></span>
          <xsl:text> </xsl:text>
          <span class="P08">(<font color="#008000"><xsl:value-of select="count(site/result)"/></font> items)</span>
        </td>
      </tr>
      <tr>
        <td>
          <xsl:apply-templates select="site"/>
        </td>
      </tr>
    </table>
  </xsl:template>

  <xsl:template match="site">
    <table border="0" cellspacing="0" cellpadding="1">
      <tr>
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
          <font color="#008000"><xsl:value-of select="count(result)"/></font>
          <xsl:text> items.</xsl:text>
        </td>
      </tr>
      <tr>
        <td>
          <ol>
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

</xsl:stylesheet>
