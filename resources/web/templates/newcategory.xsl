<?xml version="1.0" encoding="UTF-8"?>
<!-- The site page of the category wizard; input: the categories file in
     which the category being edited has the lowest "highlighted" number.
     The wizard reads the ticked rows back by their ids (img*, span*,
     spanSites*) and the count of ticked sites from the page title. The raw
     names stand in data attributes beside the ids, since an id has every
     apostrophe turned into "_". -->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:kx="urn:kestrix:xslt-functions"
    exclude-result-prefixes="kx">

  <xsl:output method="html" encoding="UTF-8" indent="no"
      doctype-public="-//W3C//DTD HTML 4.01 Transitional//EN"
      doctype-system="http://www.w3.org/TR/html4/loose.dtd"/>

  <xsl:variable name="bullets" select="'../images/bullets/'"/>

  <xsl:template match="/">
    <html>
      <head>
        <title>Kestrix Configured Categories</title>
        <link rel="stylesheet" type="text/css" href="../styles/styles.css"/>
        <script type="text/javascript" src="../js/browser.js"></script>
        <script type="text/javascript" src="../js/results.js"></script>
      </head>
      <body>
        <table width="100%" border="0" cellspacing="0" cellpadding="2">
          <tr>
            <td class="PB08">Configured categories and available sites</td>
            <td class="P08" align="right" nowrap="nowrap">
              <a href="http://kestrix.invalid/AddNewSite"><img src="../images/edit/newitem.gif" alt="" align="absmiddle"/></a>
              <xsl:text> </xsl:text>
              <a href="http://kestrix.invalid/AddNewSite">Add new site ...</a>
            </td>
          </tr>
        </table>
        <xsl:for-each select="config/categories/category">
          <xsl:sort select="@highlighted" data-type="number" order="ascending"/>
          <xsl:call-template name="category">
            <xsl:with-param name="edited" select="position() = 1"/>
          </xsl:call-template>
        </xsl:for-each>
      </body>
    </html>
  </xsl:template>

  <xsl:template name="category">
    <xsl:param name="edited"/>
    <xsl:variable name="id" select="kx:getSafeXmlString(string(@id))"/>
    <xsl:variable name="sites" select="count(site)"/>
    <xsl:if test="$edited">
      <script type="text/javascript">
        <xsl:text>g_checkdSitesCount = </xsl:text>
        <xsl:value-of select="$sites"/>
        <xsl:text>; notifyCheckedChanged();</xsl:text>
      </script>
    </xsl:if>
    <table width="100%" border="0" cellspacing="0" cellpadding="1">
      <tr>
        <td width="14" valign="middle">
          <img id="img{$id}" class="hand" alt="">
            <xsl:attribute name="src">
              <xsl:value-of select="$bullets"/>
              <xsl:choose>
                <xsl:when test="$edited">plus.gif</xsl:when>
                <xsl:otherwise>minus.gif</xsl:otherwise>
              </xsl:choose>
            </xsl:attribute>
            <xsl:attribute name="onclick">
              <xsl:text>expandCollapseCategory(</xsl:text>
              <xsl:call-template name="js-string">
                <xsl:with-param name="text" select="$id"/>
              </xsl:call-template>
              <xsl:text>);</xsl:text>
            </xsl:attribute>
          </img>
        </td>
        <td class="P08">
          <span id="span{$id}CategoryName" class="PB08"><xsl:value-of select="@name"/></span>
          <xsl:text> (</xsl:text>
          <span id="span{$id}ItemsCountIn" style="color:#008000"><xsl:value-of select="$sites"/></span>
          <xsl:text> sites</xsl:text>
          <span id="span{$id}ItemsCountSelInfo">
            <xsl:if test="not($edited)">
              <xsl:attribute name="style">display:none</xsl:attribute>
            </xsl:if>
            <xsl:text>,</xsl:text>
            <span id="span{$id}ItemsCountSel" style="color:#800000">
              <xsl:text> </xsl:text>
              <xsl:choose>
                <xsl:when test="$edited"><xsl:value-of select="$sites"/></xsl:when>
                <xsl:otherwise>0</xsl:otherwise>
              </xsl:choose>
            </span>
            <xsl:text> selected</xsl:text>
          </span>
          <xsl:text>)</xsl:text>
        </td>
      </tr>
      <tr id="tr{$id}">
        <xsl:if test="$edited">
          <xsl:attribute name="style">display:none</xsl:attribute>
        </xsl:if>
        <td></td>
        <td>
          <xsl:if test="$sites &gt; 0">
            <span class="P08">
              <span id="spanSelectAll{$id}" class="action">
                <xsl:attribute name="onclick">
                  <xsl:text>selectAllCategorySites(</xsl:text>
                  <xsl:call-template name="js-string">
                    <xsl:with-param name="text" select="$id"/>
                  </xsl:call-template>
                  <xsl:text>);</xsl:text>
                </xsl:attribute>
                <xsl:text>Select All</xsl:text>
              </span>
              <xsl:text> | </xsl:text>
              <span class="action">
                <xsl:attribute name="onclick">
                  <xsl:text>unselectAllCategorySites(</xsl:text>
                  <xsl:call-template name="js-string">
                    <xsl:with-param name="text" select="$id"/>
                  </xsl:call-template>
                  <xsl:text>);</xsl:text>
                </xsl:attribute>
                <xsl:text>Unselect All</xsl:text>
              </span>
            </span>
          </xsl:if>
          <span id="spanSites{$id}" data-cat="{$id}" data-category-id="{@id}">
            <xsl:for-each select="site">
              <xsl:call-template name="site">
                <xsl:with-param name="catId" select="$id"/>
                <xsl:with-param name="checked" select="$edited"/>
              </xsl:call-template>
            </xsl:for-each>
          </span>
        </td>
      </tr>
    </table>
  </xsl:template>

  <xsl:template name="site">
    <xsl:param name="catId"/>
    <xsl:param name="checked"/>
    <xsl:variable name="sid" select="concat($catId, '____', kx:getSafeXmlString(string(@name)))"/>
    <xsl:variable name="toggle">
      <xsl:text>selectUnselectCategorySite(</xsl:text>
      <xsl:call-template name="js-string">
        <xsl:with-param name="text" select="$sid"/>
      </xsl:call-template>
      <xsl:text>);</xsl:text>
    </xsl:variable>
    <table border="0" cellspacing="0" cellpadding="1">
      <tr>
        <td width="18" align="center" valign="middle">
          <img id="img{$sid}" class="hand" alt="" onclick="{$toggle}" data-site-name="{@name}">
            <xsl:attribute name="src">
              <xsl:value-of select="$bullets"/>
              <xsl:choose>
                <xsl:when test="$checked">check.gif</xsl:when>
                <xsl:otherwise>checkno.gif</xsl:otherwise>
              </xsl:choose>
            </xsl:attribute>
          </img>
        </td>
        <td class="P08">
          <span id="span{$sid}" class="hand" onclick="{$toggle}">
            <xsl:attribute name="style">
              <xsl:choose>
                <xsl:when test="$checked">color:#800000</xsl:when>
                <xsl:otherwise>color:#000000</xsl:otherwise>
              </xsl:choose>
            </xsl:attribute>
            <xsl:value-of select="@name"/>
          </span>
          <xsl:variable name="scheme" select="translate(substring(@url, 1, 8), 'HTPS', 'htps')"/>
          <xsl:if test="starts-with($scheme, 'http://') or starts-with($scheme, 'https://')">
            <xsl:text> (</xsl:text>
            <a target="_blank" href="{@url}"><xsl:value-of select="@url"/></a>
            <xsl:text>)</xsl:text>
          </xsl:if>
        </td>
      </tr>
    </table>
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
