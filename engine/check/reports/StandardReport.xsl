<?xml version="1.0" encoding="UTF-8"?>
<!-- Standard report (resource 101): one block per document that passed the input control. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="windows-1251" indent="no"/>

<xsl:template match="/">
  <html>
    <xsl:call-template name="head"><xsl:with-param name="title">Стандартный отчёт</xsl:with-param></xsl:call-template>
    <body>
      <xsl:call-template name="heading"><xsl:with-param name="subject">ПРОВЕРКИ ЭЛЕКТРОННОЙ ЦИФРОВОЙ ПОДПИСИ</xsl:with-param></xsl:call-template>
      <xsl:for-each select="/protocol/checkResultCollection/checkResult[inputControl = 3]">
        <table class="grid record">
          <xsl:call-template name="recordColumns"/>
          <tr>
            <td colspan="3" class="name"><b><xsl:value-of select="info/name"/></b></td>
            <td colspan="3" class="form"><xsl:call-template name="formText"/></td>
          </tr>
          <tr>
            <th>ИНН / КПП</th>
            <td><xsl:value-of select="info/inn"/><xsl:text> / </xsl:text><xsl:value-of select="info/kpp"/></td>
            <th>ОГРН</th>
            <td></td>
            <td colspan="2" class="period"><xsl:call-template name="periodText"/></td>
          </tr>
          <tr>
            <th>Файл</th>
            <td colspan="2" class="wrap"><xsl:value-of select="packageName"/></td>
            <th>Хеш документа</th>
            <td colspan="2" class="wrap"><xsl:value-of select="hash"/></td>
          </tr>
          <tr>
            <th>ДАТА ПОДПИСИ</th>
            <td colspan="2"><xsl:value-of select="signDate"/></td>
            <th>ВРЕМЯ ПРОВЕРКИ</th>
            <td colspan="2"><xsl:value-of select="checkDate"/></td>
          </tr>
          <tr>
            <td colspan="6" class="status"><b><xsl:call-template name="statusText"/></b></td>
          </tr>
        </table>
      </xsl:for-each>
      <xsl:call-template name="summary"/>
    </body>
  </html>
</xsl:template>

<!-- #include ReportCommon.xsl -->
</xsl:stylesheet>
