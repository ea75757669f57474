<?xml version="1.0" encoding="UTF-8"?>
<!-- Input-control protocol (resource 104): the documents that passed the input control
     and those that did not, in two numbered tables, with the counts. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="windows-1251" indent="no"/>

<xsl:variable name="records" select="/protocol/checkResultCollection/checkResult"/>

<xsl:template match="/">
  <html>
    <xsl:call-template name="head"><xsl:with-param name="title">Протокол входного контроля</xsl:with-param></xsl:call-template>
    <body>
      <xsl:call-template name="heading"><xsl:with-param name="subject">ВХОДНОГО КОНТРОЛЯ</xsl:with-param></xsl:call-template>

      <table class="grid" id="passed">
        <caption>Прошли входной контроль</caption>
        <tr>
          <th class="num">№ п/п</th>
          <th>Имя пакета / файла</th>
          <th>Путь</th>
          <th>Данные налогоплательщика</th>
          <th>Данные отчётности</th>
        </tr>
        <xsl:for-each select="$records[inputControl = 3]">
          <tr class="record">
            <td class="num"><xsl:value-of select="position()"/></td>
            <td class="wrap">
              <xsl:value-of select="packageName"/>
              <xsl:if test="string(fileName) != '' and string(fileName) != string(packageName)">
                <br/><xsl:value-of select="fileName"/>
              </xsl:if>
            </td>
            <td class="wrap"><xsl:value-of select="path"/></td>
            <td>
              <xsl:value-of select="info/name"/>
              <xsl:if test="string(info/inn) != ''"><br/><xsl:text>ИНН: </xsl:text><xsl:value-of select="info/inn"/></xsl:if>
              <xsl:if test="string(info/kpp) != ''"><br/><xsl:text>КПП: </xsl:text><xsl:value-of select="info/kpp"/></xsl:if>
            </td>
            <td>
              <xsl:if test="string(info/knd) != ''">
                <xsl:call-template name="formText"/><br/><xsl:call-template name="periodText"/>
              </xsl:if>
            </td>
          </tr>
        </xsl:for-each>
      </table>

      <table class="grid" id="failed">
        <caption>Не прошли входной контроль</caption>
        <colgroup><col/><col width="35%"/><col width="25%"/><col/></colgroup>
        <tr>
          <th class="num">№ п/п</th>
          <th>Имя файла</th>
          <th>Путь</th>
          <th>Ошибка</th>
        </tr>
        <xsl:for-each select="$records[inputControl = 1]">
          <tr class="record">
            <td class="num"><xsl:value-of select="position()"/></td>
            <td class="wrap">
              <xsl:value-of select="packageName"/>
              <xsl:if test="files/file">
                <br/><xsl:text>в составе:</xsl:text>
                <xsl:for-each select="files/file">
                  <br/><xsl:value-of select="position()"/><xsl:text>. </xsl:text><xsl:value-of select="."/>
                </xsl:for-each>
              </xsl:if>
            </td>
            <td class="wrap"><xsl:value-of select="path"/></td>
            <td>
              <xsl:value-of select="mainResult2"/><xsl:text>: </xsl:text><xsl:value-of select="extResult2"/>
              <xsl:text> [</xsl:text><xsl:value-of select="resultCode2"/><xsl:text>]</xsl:text>
            </td>
          </tr>
        </xsl:for-each>
      </table>

      <p class="count"><xsl:text>Всего: </xsl:text><xsl:value-of select="count($records)"/></p>
      <p class="count"><xsl:text>Прошли входной контроль: </xsl:text><xsl:value-of select="count($records[inputControl = 3])"/></p>
      <p class="count"><xsl:text>Не прошли входной контроль: </xsl:text><xsl:value-of select="count($records[inputControl = 1])"/></p>
      <xsl:call-template name="signatures"><xsl:with-param name="suffix"> /________________/</xsl:with-param></xsl:call-template>
    </body>
  </html>
</xsl:template>

<!-- #include ReportCommon.xsl -->
</xsl:stylesheet>
