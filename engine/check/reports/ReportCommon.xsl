<?xml version="1.0" encoding="UTF-8"?>
<!-- Templates shared by the four report stylesheets. The part between the markers is
     copied into each of them, where it says so, when the engine is built. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<!-- common begin -->
<!-- The page head: title and styles. -->
<xsl:template name="head">
  <xsl:param name="title"/>
  <head>
    <title><xsl:value-of select="$title"/></title>
    <!-- File names, paths, hashes and signature bodies have no blanks: "wrap" lets them break
         anywhere, so that a table keeps to the page width instead of squeezing the columns of
         text. The blocks of one report share their column widths (widened only where a heading
         would not fit a narrow page). -->
    <style type="text/css">
      body { font-family: "Times New Roman", serif; font-size: 12pt; }
      p { margin: 4pt 0; }
      .center { text-align: center; }
      .hint { font-size: 8pt; text-align: center; }
      .blank { border-bottom: 1px solid black; height: 14pt; margin: 2pt 0 6pt 0; }
      table.grid { border-collapse: collapse; width: 100%; margin: 6pt 0; font-size: 10pt; }
      table.grid th, table.grid td { border: 1px solid black; padding: 2pt 4pt; vertical-align: top; }
      table.grid caption { font-weight: bold; text-align: left; padding: 4pt 0; }
      .num { white-space: nowrap; }
      td.wrap { word-break: break-all; overflow-wrap: anywhere; }
    </style>
  </head>
</xsl:template>

<!-- The six columns of a record block of the standard and full reports: a heading, a value,
     a heading or value, a heading or value, and the two halves of the period, hash and date. -->
<xsl:template name="recordColumns">
  <colgroup>
    <col width="14%"/><col width="22%"/><col width="14%"/><col width="14%"/><col width="18%"/><col width="18%"/>
  </colgroup>
</xsl:template>

<!-- "ПРОТОКОЛ", its number and date, the subject, the three blocks filled in by hand
     and "РЕЗУЛЬТАТЫ ПРОВЕРКИ". -->
<xsl:template name="heading">
  <xsl:param name="subject"/>
  <p class="center"><b>ПРОТОКОЛ</b></p>
  <p class="center"><xsl:text>№ ______ от _________________ г.</xsl:text></p>
  <p class="center"><b><xsl:value-of select="$subject"/></b></p>
  <p><xsl:text>1.  Объект проверки:</xsl:text></p>
  <div class="blank"/>
  <div class="blank"/>
  <p class="hint">Сокращенное фирменное наименование кредитной организации (ее филиала), регистрационный номер (порядковый номер филиала)</p>
  <p><xsl:text>2.&#9;Основание для проведения проверки:</xsl:text></p>
  <p><input type="checkbox"/><xsl:text> Плановая, в соответствии со Сводным планом комплексных и тематических проверок на 20___ г.</xsl:text></p>
  <p><input type="checkbox"/><xsl:text> Внеплановая, в соответствии с</xsl:text></p>
  <div class="blank"/>
  <div class="blank"/>
  <p><xsl:text>3.&#9;Дата и номер поручения на проведение проверки кредитной организации (ее филиала):</xsl:text></p>
  <div class="blank"/>
  <p class="center"><b>РЕЗУЛЬТАТЫ ПРОВЕРКИ</b></p>
</xsl:template>

<!-- The signature lines; the input-control protocol adds a place for the name after each. -->
<xsl:template name="signatures">
  <xsl:param name="suffix"/>
  <p><xsl:text>Фамилии, подписи лиц, производивших проверку:</xsl:text></p>
  <p><xsl:text>Ответственный исполнитель ___________________</xsl:text><xsl:value-of select="$suffix"/></p>
  <p><xsl:text>Руководитель ______________________</xsl:text><xsl:value-of select="$suffix"/></p>
</xsl:template>

<!-- The reporting period of a record: its name, then the year with "г.". -->
<xsl:template name="periodText">
  <xsl:call-template name="periodName"><xsl:with-param name="code" select="info/period"/></xsl:call-template>
  <xsl:if test="string(info/year) != ''">
    <xsl:text> </xsl:text><xsl:value-of select="info/year"/><xsl:text> г.</xsl:text>
  </xsl:if>
</xsl:template>

<!-- The form name of a record. -->
<xsl:template name="formText">
  <xsl:call-template name="formName"><xsl:with-param name="code" select="info/knd"/></xsl:call-template>
</xsl:template>

<!-- The status of a record: main result 2 and the text of result code 2. -->
<xsl:template name="statusText">
  <xsl:value-of select="mainResult2"/><xsl:text>. </xsl:text><xsl:value-of select="extResult2"/><xsl:text>.</xsl:text>
</xsl:template>

<!-- The three counts and the signature lines that close kinds 1 to 3. -->
<xsl:template name="summary">
  <p class="count"><xsl:text>Количество подлинных документов: </xsl:text><xsl:value-of select="/protocol/summaryResult/success"/><xsl:text>.</xsl:text></p>
  <p class="count"><xsl:text>Количество документов, не признанных подлинными: </xsl:text><xsl:value-of select="/protocol/summaryResult/error"/><xsl:text>.</xsl:text></p>
  <p class="count"><xsl:text>Количество документов, подлинность которых не может быть установлена: </xsl:text><xsl:value-of select="/protocol/summaryResult/delay"/><xsl:text>.</xsl:text></p>
  <xsl:call-template name="signatures"/>
</xsl:template>

<!-- The name of a form by its code (КНД). -->
<xsl:template name="formName">
  <xsl:param name="code"/>
  <xsl:choose>
    <xsl:when test="$code = '0409806'"><xsl:text>Бухгалтерский баланс кредитной организации (публикуемая форма)</xsl:text></xsl:when>
    <xsl:when test="$code = '0409807'"><xsl:text>Отчет о прибылях и убытках кредитной организации (публикуемая форма)</xsl:text></xsl:when>
    <xsl:when test="$code = '0409814'"><xsl:text>Отчет о движении денежных средств кредитной организации (публикуемая форма)</xsl:text></xsl:when>
    <xsl:when test="$code = '0710001'"><xsl:text>Бухгалтерский баланс (форма 1)</xsl:text></xsl:when>
    <xsl:when test="$code = '0710002'"><xsl:text>Отчет о прибылях и убытках (форма 2)</xsl:text></xsl:when>
    <xsl:when test="$code = '0710003'"><xsl:text>Отчет об изменении капитала (форма 3)</xsl:text></xsl:when>
    <xsl:when test="$code = '0710004'"><xsl:text>Отчет о движении денежных средств (форма 4)</xsl:text></xsl:when>
    <xsl:when test="$code = '0710005'"><xsl:text>Приложение к бухгалтерскому балансу (форма 5)</xsl:text></xsl:when>
    <xsl:when test="$code = '0710099'"><xsl:text>Бухгалтерская отчетность</xsl:text></xsl:when>
    <xsl:otherwise><xsl:text>КНД: </xsl:text><xsl:value-of select="$code"/></xsl:otherwise>
  </xsl:choose>
</xsl:template>
<!-- The name of a reporting period by its code. -->
<xsl:template name="periodName">
  <xsl:param name="code"/>
  <xsl:choose>
    <xsl:when test="$code = '01'"><xsl:text>январь</xsl:text></xsl:when>
    <xsl:when test="$code = '02'"><xsl:text>февраль</xsl:text></xsl:when>
    <xsl:when test="$code = '03'"><xsl:text>март</xsl:text></xsl:when>
    <xsl:when test="$code = '04'"><xsl:text>апрель</xsl:text></xsl:when>
    <xsl:when test="$code = '05'"><xsl:text>май</xsl:text></xsl:when>
    <xsl:when test="$code = '06'"><xsl:text>июнь</xsl:text></xsl:when>
    <xsl:when test="$code = '07'"><xsl:text>июль</xsl:text></xsl:when>
    <xsl:when test="$code = '08'"><xsl:text>август</xsl:text></xsl:when>
    <xsl:when test="$code = '09'"><xsl:text>сентябрь</xsl:text></xsl:when>
    <xsl:when test="$code = '10'"><xsl:text>октябрь</xsl:text></xsl:when>
    <xsl:when test="$code = '11'"><xsl:text>ноябрь</xsl:text></xsl:when>
    <xsl:when test="$code = '12'"><xsl:text>декабрь</xsl:text></xsl:when>
    <xsl:when test="$code = '20'"><xsl:text>квартал</xsl:text></xsl:when>
    <xsl:when test="$code = '21'"><xsl:text>1 квартал</xsl:text></xsl:when>
    <xsl:when test="$code = '22'"><xsl:text>2 квартал</xsl:text></xsl:when>
    <xsl:when test="$code = '23'"><xsl:text>3 квартал</xsl:text></xsl:when>
    <xsl:when test="$code = '24'"><xsl:text>4 квартал</xsl:text></xsl:when>
    <xsl:when test="$code = '31'"><xsl:text>полугодие</xsl:text></xsl:when>
    <xsl:when test="$code = '33'"><xsl:text>девять месяцев</xsl:text></xsl:when>
    <xsl:when test="$code = '34'"><xsl:text>год</xsl:text></xsl:when>
    <xsl:when test="$code = '35'"><xsl:text>один месяц</xsl:text></xsl:when>
    <xsl:when test="$code = '36'"><xsl:text>два месяца</xsl:text></xsl:when>
    <xsl:when test="$code = '37'"><xsl:text>три месяца</xsl:text></xsl:when>
    <xsl:when test="$code = '38'"><xsl:text>четыре месяца</xsl:text></xsl:when>
    <xsl:when test="$code = '39'"><xsl:text>пять месяцев</xsl:text></xsl:when>
    <xsl:when test="$code = '40'"><xsl:text>шесть месяцев</xsl:text></xsl:when>
    <xsl:when test="$code = '41'"><xsl:text>семь месяцев</xsl:text></xsl:when>
    <xsl:when test="$code = '42'"><xsl:text>восемь месяцев</xsl:text></xsl:when>
    <xsl:when test="$code = '43'"><xsl:text>девять месяцев</xsl:text></xsl:when>
    <xsl:when test="$code = '44'"><xsl:text>десять месяцев</xsl:text></xsl:when>
    <xsl:when test="$code = '45'"><xsl:text>одиннадцать месяцев</xsl:text></xsl:when>
    <xsl:when test="$code = '46'"><xsl:text>год</xsl:text></xsl:when>
    <xsl:when test="$code = '50'"><xsl:text>последний налоговый период при реорганизации (ликвидации) организации</xsl:text></xsl:when>
    <xsl:when test="$code = '51'"><xsl:text>1 квартал при реорганизации (ликвидации) организации</xsl:text></xsl:when>
    <xsl:when test="$code = '52'"><xsl:text>полугодие при реорганизации (ликвидации) организации</xsl:text></xsl:when>
    <xsl:when test="$code = '53'"><xsl:text>9 месяцев при реорганизации (ликвидации) организации</xsl:text></xsl:when>
    <xsl:when test="$code = '54'"><xsl:text>2 квартал при реорганизации (ликвидации) организации</xsl:text></xsl:when>
    <xsl:when test="$code = '55'"><xsl:text>3 квартал при реорганизации (ликвидации) организации</xsl:text></xsl:when>
    <xsl:when test="$code = '56'"><xsl:text>4 квартал при реорганизации (ликвидации) организации</xsl:text></xsl:when>
    <xsl:when test="$code = '71'"><xsl:text>за январь при реорганизации (ликвидации) организации</xsl:text></xsl:when>
    <xsl:when test="$code = '72'"><xsl:text>за февраль при реорганизации (ликвидации) организации</xsl:text></xsl:when>
    <xsl:when test="$code = '73'"><xsl:text>за март при реорганизации (ликвидации) организации</xsl:text></xsl:when>
    <xsl:when test="$code = '74'"><xsl:text>за апрель при реорганизации (ликвидации) организации</xsl:text></xsl:when>
    <xsl:when test="$code = '75'"><xsl:text>за май при реорганизации (ликвидации) организации</xsl:text></xsl:when>
    <xsl:when test="$code = '76'"><xsl:text>за июнь при реорганизации (ликвидации) организации</xsl:text></xsl:when>
    <xsl:when test="$code = '77'"><xsl:text>за июль при реорганизации (ликвидации) организации</xsl:text></xsl:when>
    <xsl:when test="$code = '78'"><xsl:text>за август при реорганизации (ликвидации) организации</xsl:text></xsl:when>
    <xsl:when test="$code = '79'"><xsl:text>за сентябрь при реорганизации (ликвидации) организации</xsl:text></xsl:when>
    <xsl:when test="$code = '80'"><xsl:text>за октябрь при реорганизации (ликвидации) организации</xsl:text></xsl:when>
    <xsl:when test="$code = '81'"><xsl:text>за ноябрь при реорганизации (ликвидации) организации</xsl:text></xsl:when>
    <xsl:when test="$code = '82'"><xsl:text>за декабрь при реорганизации (ликвидации) организации</xsl:text></xsl:when>
    <xsl:when test="$code = '90'"><xsl:text>год при реорганизации (ликвидации) организации  </xsl:text></xsl:when>
    <xsl:when test="$code = '91'"><xsl:text>I квартал при реорганизации (ликвидации) организации (промежуточная отчетность)</xsl:text></xsl:when>
    <xsl:when test="$code = '92'"><xsl:text>полугодие при реорганизации (ликвидации) организации (промежуточная отчетность)</xsl:text></xsl:when>
    <xsl:when test="$code = '93'"><xsl:text>9 месяцев при реорганизации (ликвидации) организации (промежуточная отчетность)</xsl:text></xsl:when>
    <xsl:when test="$code = '94'"><xsl:text>год при реорганизации (ликвидации) организации (промежуточная отчетность)</xsl:text></xsl:when>
    <xsl:when test="$code = '99'"><xsl:text>иное</xsl:text></xsl:when>
    <xsl:otherwise><xsl:text>период </xsl:text><xsl:value-of select="$code"/></xsl:otherwise>
  </xsl:choose>
</xsl:template>
<!-- common end -->
</xsl:stylesheet>
