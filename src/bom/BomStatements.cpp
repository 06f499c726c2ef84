#include "BomStatements.h"

#include "data/TextUtil.h"

namespace bom {

namespace {
const QString CompanyListLine = QStringLiteral(" select MB001,MB002,MB003 from RNQMB ");
}

QStringList companyListStatement()
{
    return {CompanyListLine};
}

QStringList currentCompanyStatement(const QString &companyCode)
{
    return {CompanyListLine, QStringLiteral(" where  MB001=") + data::sqlLiteral(companyCode) + QStringLiteral(" ")};
}

QStringList companyByShortNameStatement(const QString &shortName)
{
    return {CompanyListLine, QStringLiteral(" where  MB002=") + data::sqlLiteral(shortName) + QStringLiteral(" ")};
}

QString queryTables()
{
    return QStringLiteral("KVTMF,KVTMC");
}

QString queryFields()
{
    return QStringLiteral("MF001,MF008,MC002,MC003,MC004,MF002,MF003,MF004,MF005,MC006,MF006,")
         + QStringLiteral("        Case   ")
         + QStringLiteral("        When MF007='1' Then '1:系統轉入' ")
         + QStringLiteral("        Else Case   ")
         + QStringLiteral("             When MF007='2' Then '2:自行轉入'  ")
         + QStringLiteral("             Else Case  ")
         + QStringLiteral("                  When MF007='3' Then '3:轉入後修改'  ")
         + QStringLiteral("                  End")
         + QStringLiteral("             End ")
         + QStringLiteral("        End AS MF007 ");
}

QString queryKeyPrefix()
{
    return QStringLiteral("MF");
}

QStringList addStatement()
{
    return {QStringLiteral(" SELECT * FROM KVTMF WHERE MF001='HXT-R4415' ")};
}

QStringList detailStatement(const QString &selectedItem, const QString &selectedDate)
{
    QStringList lines = {
        QStringLiteral(" SELECT MF.MF001,MF.MC002,MF.MC003,MF.MC004,MF.MF002, "),
        QStringLiteral("        MF.MF003,MF004=SUBSTRING(MF.MF004,1,4),MF.MF005,MF.MC006,MF.MF006,  "),
        QStringLiteral("        Case   "),
        QStringLiteral("        When MF.MF007='1' Then '1:系統轉入'  "),
        QStringLiteral("        Else Case  "),
        QStringLiteral("             When MF.MF007='2' Then '2:自行轉入'  "),
        QStringLiteral("             Else Case  "),
        QStringLiteral("                  When MF.MF007='3' Then '3:轉入後修改'  "),
        QStringLiteral("                  Else '' "),
        QStringLiteral("                  End "),
        QStringLiteral("             End "),
        QStringLiteral("        End AS MF007,  "),
        QStringLiteral("        MF.MF008, "),
        QStringLiteral("        MG.MG002,MG.MD002,MG.MD003,MG.MD004,MG.MG003, "),
        QStringLiteral("        MG.MG004,MG.MG005,MG.MD006,MG.MG006,MG.MG007, "),
        QStringLiteral("        MG.MG008,MG.MG009 "),
        QStringLiteral(" FROM "),
        QStringLiteral("   ( "),
        QStringLiteral("    SELECT A.MF001,A.MF002,A.MF003,A.MF004,A.MF005, "),
        QStringLiteral("           A.MF006,A.MF007,A.MF008,B.MC002,B.MC003,B.MC004,B.MC006 "),
        QStringLiteral("    FROM   KVTMF A,KVTMC B "),
        QStringLiteral("    WHERE  A.MF001=B.MC001 "),
        QStringLiteral("   ) MF, "),
        QStringLiteral("   ( "),
        QStringLiteral("    SELECT C.MG001,C.MG002,C.MG003,C.MG004,C.MG005, "),
        QStringLiteral("           C.MG006,C.MG007,C.MG008,C.MG009, "),
        QStringLiteral("           MD002=D.MC002,MD003=D.MC003,MD004=D.MC004,MD006=D.MC006 "),
        QStringLiteral("    FROM   KVTMG C,KVTMC D "),
        QStringLiteral("    WHERE  C.MG002=D.MC001 "),
        QStringLiteral("   ) MG  "),
        QStringLiteral(" WHERE  MF.MF001 = MG.MG001 "),
        QStringLiteral(" AND    MF.MF008 = MG.MG009 "),
    };
    if (!selectedItem.isEmpty() && !selectedDate.isEmpty()) {
        lines << QStringLiteral(" AND    MF.MF001 = ") + data::sqlLiteral(selectedItem) + QStringLiteral("  ");
        lines << QStringLiteral(" AND    MF.MF008 = ") + data::sqlLiteral(selectedDate) + QStringLiteral("  ");
    }
    lines << QStringLiteral(" ORDER  BY MF.MF001,MF.MF008,MG.MG002 ");
    return lines;
}

const QList<LayoutColumn> &detailLayout()
{
    static const QList<LayoutColumn> layout = {
        {QStringLiteral("MG002"), QStringLiteral("元件品號"), Qt::AlignLeft, 80},
        {QStringLiteral("MD002"), QStringLiteral("品名"), Qt::AlignLeft, 150},
        {QStringLiteral("MD003"), QStringLiteral("規格"), Qt::AlignLeft, 200},
        {QStringLiteral("MD004"), QStringLiteral("單位"), Qt::AlignLeft, 50},
        {QStringLiteral("MG003"), QStringLiteral("實用數量"), Qt::AlignLeft, 80},
        {QStringLiteral("MG004"), QStringLiteral("損耗數量"), Qt::AlignHCenter, 80},
        {QStringLiteral("MG005"), QStringLiteral("應用數量"), Qt::AlignHCenter, 80},
        {QStringLiteral("MD006"), QStringLiteral("保稅品"), Qt::AlignHCenter, 80},
        {QStringLiteral("MG008"), QStringLiteral("備註"), Qt::AlignHCenter, 200},
        {QStringLiteral("MG007"), QStringLiteral("失效日期"), Qt::AlignHCenter, 100},
        {QStringLiteral("MG006"), QStringLiteral("生效日期"), Qt::AlignHCenter, 100},
    };
    return layout;
}

const QList<LayoutColumn> &browseLayout()
{
    static const QList<LayoutColumn> layout = {
        {QStringLiteral("MF001"), QStringLiteral("元件品號"), Qt::AlignLeft, 200},
        {QStringLiteral("MF008"), QStringLiteral("生效日期"), Qt::AlignHCenter, 100},
        {QStringLiteral("MC002"), QStringLiteral("品名"), Qt::AlignLeft, 100},
        {QStringLiteral("MC003"), QStringLiteral("規格"), Qt::AlignLeft, 80},
        {QStringLiteral("MC004"), QStringLiteral("單位"), Qt::AlignHCenter, 50},
        {QStringLiteral("MF002"), QStringLiteral("標準批量"), Qt::AlignHCenter, 60},
        {QStringLiteral("MF003"), QStringLiteral("版次"), Qt::AlignHCenter, 80},
        {QStringLiteral("MF004"), QStringLiteral("使用日期"), Qt::AlignHCenter, 100},
        {QStringLiteral("MF005"), QStringLiteral("核準文號"), Qt::AlignHCenter, 100},
        {QStringLiteral("MC006"), QStringLiteral("保稅品"), Qt::AlignHCenter, 80},
        {QStringLiteral("MF006"), QStringLiteral("備註"), Qt::AlignLeft, 200},
        {QStringLiteral("MF007"), QStringLiteral("資料來源"), Qt::AlignLeft, 100},
    };
    return layout;
}

} // namespace bom
