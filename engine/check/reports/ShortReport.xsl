<?xml version="1.0" encoding="UTF-8"?>
<!-- Short report (resource 102): one table row per document that passed the input control. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="windows-1251" indent="no"/>

<xsl:template match="/">
  <html>
    <xsl:call-template name="head"><xsl:with-param name="title">Краткий отчёт</xsl:with-param></xsl:call-template>
    <body>
      <xsl:call-template name="heading"><xsl:with-param name="subject">ПРОВЕРКИ ЭЛЕКТРОННОЙ ЦИФРОВОЙ ПОДПИСИ</xsl:with-param></xsl:call-template>
      <table class="grid" id="records">
        <colgroup>
          <col width="13%"/><col width="13%"/><col width="12%"/><col width="10%"/><col width="18%"/><col width="34%"/>
        </colgroup>
        <tr>
          <th>Налогоплательщик</th>
          <th>Наименование документа</th>
          <th>ИНН / КПП</th>
          <th>Период отчётности</th>
          <th>Файл</th>
          <th>Статус</th>
        </tr>
        <xsl:for-each select="/protocol/checkResultCollection/checkResult[inputControl = 3]">
          <tr class="record">
            <td><xsl:value-of select="info/name"/></td>
            <td><xsl:call-template name="formText"/></td>
            <td><xsl:value-of select="info/inn"/><xsl:text> / </xsl:text><xsl:value-of select="info/kpp"/></td>
            <td><xsl:call-template name="periodText"/></td>
            <td class="wrap"><xsl:value-of select="packageName"/></td>
            <td><xsl:call-template name="statusText"/></td>
          </tr>
        </xsl:for-each>
      </table>
      <xsl:call-template name="summary"/>
    </body>
  </html>
</xsl:template>

<!-- #include ReportCommon.xsl -->
</xsl:stylesheet>
