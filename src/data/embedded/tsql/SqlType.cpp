#include "SqlType.h"

#include <QRegularExpression>

#include <algorithm>

namespace data::tsql {

using Base = SqlType::Base;

namespace {

bool isTextType(const QString &n)
{
    static const char *const names[] = {"char", "varchar", "nchar", "nvarchar", "text", "ntext", "sysname",
                                        "character", "clob", "string", "varchar2", "nvarchar2"};
    for (const char *x : names)
        if (n == QLatin1String(x))
            return true;
    return false;
}

// Data type precedence: the higher wins.
int rank(const SqlType &t)
{
    switch (t.base) {
    case Base::DateTime2: return 13;
    case Base::DateTime: return 12;
    case Base::SmallDateTime: return 11;
    case Base::Date: return 10;
    case Base::Time: return 9;
    case Base::Float: return 7;
    case Base::Numeric: return 6;
    case Base::BigInt: return 5;
    case Base::Int: return 4;
    case Base::Bit: return 3;
    case Base::Text: return 2;
    case Base::Unknown: return 1;
    case Base::Null: return 0;
    }
    return 0;
}

} // namespace

bool collatable(const SqlType &t)
{
    return t.isText() || t.base == Base::Unknown;
}

int targetCode(const SqlType &t)
{
    switch (t.base) {
    case Base::Int: return t.intBytes == 1 ? 4 : t.intBytes == 2 ? 5 : 0;
    case Base::Bit: return 0;
    case Base::BigInt: return 1;
    case Base::Numeric: return t.money ? 6 : 2;
    default: return 3;
    }
}

QString typeName(const SqlType &t)
{
    switch (t.base) {
    case Base::Text:
        return QLatin1String(t.unicode ? (t.fixed ? "nchar" : "nvarchar") : (t.fixed ? "char" : "varchar"));
    case Base::Int: return QLatin1String(t.intBytes == 1 ? "tinyint" : t.intBytes == 2 ? "smallint" : "int");
    case Base::BigInt: return QStringLiteral("bigint");
    case Base::Numeric: return t.money ? QLatin1String(t.precision < 19 ? "smallmoney" : "money") : QStringLiteral("numeric");
    case Base::Float: return QStringLiteral("float");
    case Base::Date: return QStringLiteral("date");
    case Base::Time: return QStringLiteral("time");
    case Base::SmallDateTime: return QStringLiteral("smalldatetime");
    case Base::DateTime: return QStringLiteral("datetime");
    case Base::DateTime2: return QStringLiteral("datetime2");
    case Base::Bit: return QStringLiteral("bit");
    default: return QStringLiteral("varchar");
    }
}

int dateTypeCode(const SqlType &t)
{
    switch (t.base) {
    case Base::Date: return 10;
    case Base::Time: return 20 + t.scale;
    case Base::SmallDateTime: return 30;
    case Base::DateTime2: return 50 + t.scale;
    default: return 43;
    }
}

SqlType numericType(int p, int s)
{
    SqlType t;
    t.base = Base::Numeric;
    if (p > 38) {
        const int d = p - 38;
        s = std::max(s - d, std::min(s, 6));
        p = 38;
    }
    t.precision = p;
    t.scale = s;
    return t;
}

SqlType moneyType(bool small)
{
    SqlType t = numericType(small ? 10 : 19, 4);
    t.money = true;
    return t;
}

void exactShape(const SqlType &t, int *p, int *s)
{
    switch (t.base) {
    case Base::Int: *p = t.precision > 0 && t.precision < 10 ? t.precision : 10; *s = 0; break;
    case Base::Bit: *p = 1; *s = 0; break;
    case Base::BigInt: *p = 19; *s = 0; break;
    default: *p = t.precision > 0 ? t.precision : 18; *s = std::max(t.scale, 0); break;
    }
}

bool combineCollations(const SqlType &a, const SqlType &b, bool strict, SqlType *out)
{
    using Label = SqlType::Label;
    out->collation = a.collation;
    out->label = a.label;
    if (a.label == b.label && a.collation == b.collation)
        return true;
    if (a.label == Label::Explicit || b.label == Label::Explicit) {
        if (a.label == Label::Explicit && b.label == Label::Explicit)
            return false;
        const SqlType &e = a.label == Label::Explicit ? a : b;
        out->collation = e.collation;
        out->label = Label::Explicit;
        return true;
    }
    if (a.label == Label::None || b.label == Label::None || (a.label == Label::Implicit && b.label == Label::Implicit)) {
        out->collation = 0;
        out->label = Label::None;
        return !strict;
    }
    const SqlType &i = a.label == Label::Implicit ? a : b;
    out->collation = i.collation;
    out->label = i.label;
    return true;
}

SqlType merge(const SqlType &a, const SqlType &b)
{
    if (a.base == Base::Null)
        return b;
    if (b.base == Base::Null)
        return a;
    if (a.base == Base::Unknown || b.base == Base::Unknown)
        return SqlType{};
    if (a.isText() && b.isText()) {
        SqlType t = SqlType::text(a.unicode || b.unicode, (a.length < 0 || b.length < 0) ? -1 : std::max(a.length, b.length));
        combineCollations(a, b, false, &t);
        return t;
    }
    if (a.base == b.base && (a.base == Base::Time || a.base == Base::DateTime2))
        return SqlType::dateType(a.base, std::max(a.scale, b.scale));
    // money wins over the integers, decimal over money
    if (a.money && b.money)
        return a.precision >= b.precision ? a : b;
    if (a.money && (b.base == Base::Int || b.base == Base::BigInt || b.base == Base::Bit))
        return a;
    if (b.money && (a.base == Base::Int || a.base == Base::BigInt || a.base == Base::Bit))
        return b;
    if (a.base == Base::Numeric && b.base == Base::Numeric) {
        int p1, s1, p2, s2;
        exactShape(a, &p1, &s1);
        exactShape(b, &p2, &s2);
        const int s = std::max(s1, s2);
        return numericType(std::max(p1 - s1, p2 - s2) + s, s);
    }
    if (a.base == Base::Int && b.base == Base::Int)
        return a.intBytes >= b.intBytes ? a : b;
    return rank(a) >= rank(b) ? a : b;
}

SqlType typeFromDeclared(const QString &declared)
{
    const QString d = declared.trimmed().toLower();
    static const QRegularExpression re(QStringLiteral("^([a-z_ 0-9]*?)\\s*(\\(\\s*(\\w+)\\s*(,\\s*(\\d+)\\s*)?\\))?$"));
    const auto m = re.match(d);
    if (m.hasMatch()) {
        TypeName tn;
        tn.name = m.captured(1).trimmed();
        if (m.capturedLength(3) > 0) {
            const QString a = m.captured(3);
            bool ok = false;
            const int v = a.toInt(&ok);
            tn.length = ok ? v : (a == QLatin1String("max") ? -2 : -1);
            tn.precision = ok ? v : -1;
        }
        if (m.capturedLength(5) > 0)
            tn.scale = m.captured(5).toInt();
        SqlType t;
        // A plain TEXT or INTEGER column written by other tools has no length.
        if (typeFromName(tn, &t, false))
            return t;
    }
    // SQLite's own affinity rules.
    const QString u = d.toUpper();
    if (u.contains(QLatin1String("INT")))
        return SqlType::of(Base::BigInt);
    if (u.contains(QLatin1String("CHAR")) || u.contains(QLatin1String("CLOB")) || u.contains(QLatin1String("TEXT")))
        return SqlType::text();
    if (u.isEmpty() || u.contains(QLatin1String("BLOB")))
        return SqlType{};
    if (u.contains(QLatin1String("REAL")) || u.contains(QLatin1String("FLOA")) || u.contains(QLatin1String("DOUB")))
        return SqlType::of(Base::Float);
    SqlType t;
    t.base = Base::Numeric;
    t.scale = -1;
    return t;
}

bool typeFromName(const TypeName &name, SqlType *out, bool dialect)
{
    const QString n = name.name.toLower();
    SqlType t;
    if (isTextType(n)) {
        t.base = Base::Text;
        t.unicode = n.startsWith(QLatin1Char('n'));
        t.fixed = n == QLatin1String("char") || n == QLatin1String("nchar") || n == QLatin1String("character");
        if (n == QLatin1String("text") || n == QLatin1String("ntext") || n == QLatin1String("clob")
            || n == QLatin1String("string"))
            t.length = -1;
        else if (n == QLatin1String("sysname"))
            t.length = 128, t.unicode = true;
        else
            t.length = name.length == -2 ? -1 : (name.length == -1 && dialect ? 1 : name.length);
    } else if (n == QLatin1String("int") || n == QLatin1String("integer") || n == QLatin1String("smallint")
               || n == QLatin1String("tinyint") || n == QLatin1String("mediumint")) {
        t = SqlType::of(n == QLatin1String("integer") ? Base::BigInt : Base::Int);
        t.intBytes = n == QLatin1String("tinyint") ? 1 : n == QLatin1String("smallint") ? 2 : 4;
        if (t.intBytes < 4)
            t.precision = t.intBytes == 1 ? 3 : 5;
    } else if (n == QLatin1String("bigint")) {
        t = SqlType::of(Base::BigInt);
    } else if (n == QLatin1String("bit") || n == QLatin1String("boolean")) {
        t = SqlType::of(Base::Bit);
    } else if (n == QLatin1String("decimal") || n == QLatin1String("numeric") || n == QLatin1String("dec")) {
        const int p = name.precision > 0 ? name.precision : 18;
        const int s = name.scale >= 0 ? name.scale : 0;
        t = numericType(p, s);
    } else if (n == QLatin1String("money") || n == QLatin1String("smallmoney")) {
        t = moneyType(n == QLatin1String("smallmoney"));
    } else if (n == QLatin1String("float") || n == QLatin1String("real") || n == QLatin1String("double")) {
        t = SqlType::of(Base::Float);
    } else if (n == QLatin1String("date")) {
        t = SqlType::of(Base::Date);
    } else if (n == QLatin1String("datetime")) {
        t = SqlType::of(Base::DateTime);
    } else if (n == QLatin1String("smalldatetime")) {
        t = SqlType::of(Base::SmallDateTime);
    } else if (n == QLatin1String("datetime2") || n == QLatin1String("time")) {
        if (name.length > 7 || name.length == -2 || name.scale >= 0)
            return false;
        t = SqlType::dateType(n == QLatin1String("time") ? Base::Time : Base::DateTime2, name.length >= 0 ? name.length : 7);
    } else {
        return false;
    }
    *out = t;
    return true;
}

} // namespace data::tsql
