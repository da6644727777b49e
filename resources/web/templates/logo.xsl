<?xml version="1.0" encoding="UTF-8"?>
<!-- The banner that the program writes into the span spanLogo of its pages;
     input: the configuration file. -->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:output method="html" encoding="UTF-8" indent="no"/>
  <xsl:strip-space elements="*"/>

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
