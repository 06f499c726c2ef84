// Built-in date functions: GETDATE and its kin, DATEPART, DATENAME,
// DATEADD, DATEDIFF, EOMONTH, the FROMPARTS family and ISDATE. Units, types,
// DATEFIRST and DATEFORMAT reach the runtime as constants.
#include "FunctionCall.h"

#include "runtime/DateValue.h"

namespace data::tsql {

using Base = SqlType::Base;
namespace rt = runtime;

namespace {

// The units as runtime/Dates.cpp numbers them.
enum Unit {
    // The order carries meaning: unitName indexes its table by these values, unitOfDate compares
    // against Weekday, and int(u) goes into the generated SQL. A unit inserted in the middle would
    // shift the numbers after it, so that Day, now 4, would reach the runtime as another unit.
    Year, Quarter, Month, DayOfYear, Day, Week, Weekday, Hour, Minute, Second, Millisecond, Microsecond,
    Nanosecond, IsoWeek, TzOffset,
};

struct UnitName {
    const char *name;
    Unit unit;
};

// Spellings are in lower case because unitOf lowers the text before it searches. Several are easy
// to mix up: "y" is the day of the year, "w" the weekday and "m" the month, while minutes are "mi"
// or "n".
const UnitName kUnits[] = {
    {"year", Year},          {"yy", Year},           {"yyyy", Year},       {"quarter", Quarter},
    {"qq", Quarter},         {"q", Quarter},         {"month", Month},     {"mm", Month},
    {"m", Month},            {"dayofyear", DayOfYear}, {"dy", DayOfYear},  {"y", DayOfYear},
    {"day", Day},            {"dd", Day},            {"d", Day},           {"week", Week},
    {"wk", Week},            {"ww", Week},           {"weekday", Weekday}, {"dw", Weekday},
    {"w", Weekday},          {"hour", Hour},         {"hh", Hour},         {"minute", Minute},
    {"mi", Minute},          {"n", Minute},          {"second", Second},   {"ss", Second},
    {"s", Second},           {"millisecond", Millisecond}, {"ms", Millisecond}, {"microsecond", Microsecond},
    {"mcs", Microsecond},    {"nanosecond", Nanosecond}, {"ns", Nanosecond}, {"iso_week", IsoWeek},
    {"isowk", IsoWeek},      {"isoww", IsoWeek},     {"tzoffset", TzOffset}, {"tz", TzOffset},
};

// The spelling used in error messages. The array is indexed by the enumerator, so it needs one
// entry per unit in the order of the enum: Hour is 7 and finds "hour".
const char *unitName(Unit u)
{
    static const char *const names[] = {"year",   "quarter", "month",       "dayofyear",   "day",
                                        "week",   "weekday", "hour",        "minute",      "second",
                                        "millisecond", "microsecond", "nanosecond", "iso_week", "tzoffset"};
    return names[u];
}

// The unit of DATEADD, DATEDIFF, DATEPART and DATENAME.
Unit unitOf(const FunctionCall &c, int i)
{
    // The unit is read from the parsed expression and not translated, as it is a keyword and not a
    // value. An argument of another kind, or a word missing from kUnits, falls through to error
    // 155.
    const Expr &p = c.argExpr(i);
    if (p.kind == Expr::Kind::DatePart) {
        const QString n = p.text.toLower();
        for (const UnitName &u : kUnits)
            if (n == QLatin1String(u.name))
                return u.unit;
    }
    // A column is quoted with its dotted name, other expressions with their text. No return
    // follows, so the function relies on fail not coming back.
    c.fail(155, QStringLiteral("'%1' is not a recognized datepart option.")
                    .arg(p.kind == Expr::Kind::Column ? p.names.join(QLatin1Char('.')) : p.text));
}

// True for units of a day or longer. Year to Weekday lead the enum, so one comparison covers them;
// IsoWeek stands after the clock units and is named apart. TzOffset yields false like a clock
// unit, which is why callers exclude it themselves.
bool unitOfDate(Unit u)
{
    return u <= Weekday || u == IsoWeek;
}

// Error 9810 where the value's type has no such part.
void checkUnit(const FunctionCall &c, Unit u, const SqlType &t, const char *function)
{
    // The time zone offset is refused for whatever type comes in. The tests after it narrow the
    // rest: a date takes no clock units, a time takes nothing but clock units, and the legacy
    // types lose microsecond and nanosecond for dateadd alone, so DATEPART(ns, ...) on a datetime
    // passes here.
    bool ok = u != TzOffset;
    if (t.base == Base::Date)
        ok = ok && unitOfDate(u);
    else if (t.base == Base::Time)
        ok = ok && !unitOfDate(u);
    else if (t.isLegacyDate() && QLatin1String(function) == QLatin1String("dateadd"))
        ok = ok && u != Microsecond && u != Nanosecond;
    if (!ok)
        c.fail(9810, QStringLiteral("The datepart %1 is not supported by date function %2 for data type %3.")
                         .arg(QLatin1String(unitName(u)), QLatin1String(function), typeName(t)));
}

// A date argument: date types as they are; text as datetime2 reads it (a
// literal missing a part has that part's default), or as datetime for
// DATEADD, whose result takes the argument's type; numbers as datetime.
TypedSql dateArgument(FunctionCall &c, int i, Base textAs)
{
    TypedSql v = c.arg(i);
    if (v.type.isDate())
        return v;
    // Numbers become datetime whatever textAs says. The last line then takes what is neither date
    // nor number, so a value of undeclared type follows the same route as text.
    if (v.type.isNumber())
        return c.convertTo(v, SqlType::of(Base::DateTime));
    return c.convertTo(v, SqlType::of(textAs));
}

// Splits a clock reading into days since 1970-01-01 and ticks of 100 nanoseconds within the day.
// One second past midnight on 1970-01-02 gives {1, 10000000}.
rt::Moment momentOf(const QDateTime &t)
{
    static const qint64 epoch = QDate(1970, 1, 1).toJulianDay();
    // The cast comes before the multiplication because the product outgrows 32 bits: the last
    // millisecond of a day, 86399999, becomes 863999990000 ticks.
    return {t.date().toJulianDay() - epoch, qint64(t.time().msecsSinceStartOfDay()) * 10'000};
}

// Fits the moment to the type first and then writes it in the form in which values of that type
// are stored, so the constant has the same shape as a column value of the type.
QString nowLiteral(const QDateTime &t, const SqlType &type)
{
    rt::Moment m;
    rt::fitMoment(momentOf(t), rt::DateType::fromCode(dateTypeCode(type)), &m);
    return quoteString(QString::fromStdString(rt::formatStored(m, rt::DateType::fromCode(dateTypeCode(type)))));
}

TypedSql now(FunctionCall &c)
{
    // One value for the whole statement, as the server evaluates it once.
    const QString &n = c.name();
    // The name selects both clock and type. GETUTCDATE gives UTC as datetime, SYSDATETIME local
    // time as datetime2(7), SYSUTCDATETIME has both marks, and the remaining two names give local
    // datetime. The tests are case-sensitive and expect the name in upper case.
    const bool utc = n.contains(QLatin1String("UTC"));
    const SqlType type = n.startsWith(QLatin1String("SYS")) ? SqlType::dateType(Base::DateTime2, 7) : SqlType::of(Base::DateTime);
    return result(nowLiteral(utc ? c.now().toUTC() : c.now(), type), type);
}

// YEAR, MONTH and DAY are DATEPART with the unit fixed by the name, and errors name datepart
// accordingly. The literal 7 fills the DATEFIRST argument, on which none of these three units
// depends.
TypedSql yearMonthDay(FunctionCall &c)
{
    const TypedSql d = dateArgument(c, 0, Base::DateTime2);
    const Unit u = c.name() == QLatin1String("YEAR") ? Year : c.name() == QLatin1String("MONTH") ? Month : Day;
    checkUnit(c, u, d.type, "datepart");
    return result(QStringLiteral("tsql_datepart(%1, %2, %3, 7)").arg(S(d.sql), S(dateTypeCode(d.type)), S(int(u))),
                  SqlType::of(Base::Int));
}

TypedSql datePart(FunctionCall &c)
{
    const Unit u = unitOf(c, 0);
    const TypedSql d = dateArgument(c, 1, Base::DateTime2);
    // The two functions share this rule, and the lower-case name completes the runtime function,
    // tsql_datepart or tsql_datename. DATENAME returns Unicode text of up to 30 characters,
    // DATEPART an int.
    const bool name = c.name() == QLatin1String("DATENAME");
    checkUnit(c, u, d.type, name ? "datename" : "datepart");
    return result(QStringLiteral("tsql_%1(%2, %3, %4, %5)")
                      .arg(S(c.lowerName()), S(d.sql), S(dateTypeCode(d.type)), S(int(u)), S(c.session().dateFirst)),
                  name ? SqlType::text(true, 30) : SqlType::of(Base::Int));
}

// The runtime takes the date first, then its type code, the unit and the count, unlike the SQL
// call with its unit, number, date. The result keeps the date argument's type, so text, read as
// datetime, gives a datetime.
TypedSql dateAdd(FunctionCall &c)
{
    const Unit u = unitOf(c, 0);
    const QString n = c.number(1, Base::Int);
    const TypedSql d = dateArgument(c, 2, Base::DateTime);
    checkUnit(c, u, d.type, "dateadd");
    // checkUnit lets iso_week through for types with a date part, since it counts as a unit of a
    // day or longer. DATEADD has to refuse it separately.
    if (u == IsoWeek)
        c.fail(9810, QStringLiteral("The datepart iso_week is not supported by date function dateadd for data type %1.")
                         .arg(typeName(d.type)));
    return result(QStringLiteral("tsql_dateadd(%1, %2, %3, %4)").arg(S(d.sql), S(dateTypeCode(d.type)), S(int(u)), S(n)),
                  d.type);
}

TypedSql dateDiff(FunctionCall &c)
{
    const Unit u = unitOf(c, 0);
    const TypedSql a = dateArgument(c, 1, Base::DateTime2);
    const TypedSql b = dateArgument(c, 2, Base::DateTime2);
    // checkUnit is not used here: just tzoffset and iso_week are refused, so DATEDIFF(hour, ...)
    // between two date values is accepted. Each side travels with its own type code because the
    // two may differ, and the last argument is 1 for the bigint variant.
    const bool big = c.name() == QLatin1String("DATEDIFF_BIG");
    for (const TypedSql *t : {&a, &b})
        if (u == TzOffset || u == IsoWeek)
            c.fail(9810, QStringLiteral("The datepart %1 is not supported by date function %2 for data type %3.")
                             .arg(QLatin1String(unitName(u)), c.lowerName(), typeName(t->type)));
    return result(QStringLiteral("tsql_datediff(%1, %2, %3, %4, %5, %6)")
                      .arg(S(a.sql), S(dateTypeCode(a.type)), S(b.sql), S(dateTypeCode(b.type)), S(int(u)), S(big ? 1 : 0)),
                  SqlType::of(big ? Base::BigInt : Base::Int));
}

TypedSql endOfMonth(FunctionCall &c)
{
    const TypedSql v = c.arg(0);
    // Values outside the date types are read as date, while datetime and its kin keep their type
    // and are told apart by the type code. The result is a date in either case. Without a second
    // argument the month offset is 0.
    const TypedSql d = v.type.isDate() ? v : c.convertTo(v, SqlType::of(Base::Date));
    if (d.type.base == Base::Time)
        c.fail(8116, QStringLiteral("Argument data type time is invalid for argument 1 of EOMONTH function."));
    const QString months = c.argc() > 1 ? c.number(1, Base::Int) : QStringLiteral("0");
    return result(QStringLiteral("tsql_eomonth(%1, %2, %3)").arg(S(d.sql), S(dateTypeCode(d.type)), S(months)),
                  SqlType::of(Base::Date));
}

// DATETRUNC: the value's own type (text reads as datetime2(7)); the part
// must be one the type holds, to its fractional digits.
TypedSql dateTrunc(FunctionCall &c)
{
    const Unit u = unitOf(c, 0);
    const TypedSql v = c.arg(1);
    // Numbers are refused before the conversion, which is why dateArgument is not used: it would
    // quietly turn 5 into a datetime.
    if (v.type.isNumber())
        c.fail(8116, QStringLiteral("Argument data type %1 is invalid for argument 2 of datetrunc function.").arg(typeName(v.type)));
    const TypedSql d = v.type.isDate() ? v : c.convertTo(v, SqlType::dateType(Base::DateTime2, 7));
    // The fractional digits the type holds: 3 for datetime, 0 for smalldatetime, otherwise the
    // declared scale. A datetime2(3) can thus be truncated to the millisecond, which needs 3, but
    // not to the microsecond, which needs 6.
    const int digits = d.type.base == Base::DateTime ? 3 : d.type.base == Base::SmallDateTime ? 0 : d.type.scale;
    bool ok = u != Weekday && u != TzOffset && u != Nanosecond;
    if (d.type.base == Base::Date)
        ok = ok && unitOfDate(u);
    else if (d.type.base == Base::Time)
        ok = ok && !unitOfDate(u);
    ok = ok && (u != Millisecond || digits >= 3) && (u != Microsecond || digits >= 6);
    if (!ok)
        c.fail(9810, QStringLiteral("The datepart %1 is not supported by date function datetrunc for data type %2.")
                         .arg(QLatin1String(unitName(u)), typeName(d.type)));
    return result(QStringLiteral("tsql_datetrunc(%1, %2, %3, %4)")
                      .arg(S(d.sql), S(dateTypeCode(d.type)), S(int(u)), S(c.session().dateFirst)),
                  d.type);
}

// DATE_BUCKET: a value of a date type (text is refused) and an origin of the
// same type.
TypedSql dateBucket(FunctionCall &c)
{
    const Unit u = unitOf(c, 0);
    const QString width = c.number(1, Base::BigInt);
    const TypedSql d = c.arg(2);
    if (!d.type.isDate())
        c.fail(8116, QStringLiteral("Argument data type %1 is invalid for argument 3 of date_bucket function.").arg(typeName(d.type)));
    // A list of what is allowed, so dayofyear, weekday, iso_week, microsecond, nanosecond and
    // tzoffset are refused for each type. The tests below then drop clock units for a date and
    // calendar units for a time.
    bool ok = u == Year || u == Quarter || u == Month || u == Week || u == Day || u == Hour || u == Minute || u == Second
              || u == Millisecond;
    if (d.type.base == Base::Date)
        ok = ok && unitOfDate(u);
    else if (d.type.base == Base::Time)
        ok = ok && !unitOfDate(u);
    if (!ok)
        c.fail(9810, QStringLiteral("The datepart %1 is not supported by date function date_bucket for data type %2.")
                         .arg(QLatin1String(unitName(u)), typeName(d.type)));
    // An omitted origin goes to the runtime as NULL. A given one must have the date's type code,
    // because the call carries a single code for both values.
    QString origin = QStringLiteral("NULL");
    if (c.argc() > 3) {
        const TypedSql o = c.arg(3);
        if (!o.type.isDate())
            c.fail(8116, QStringLiteral("Argument data type %1 is invalid for argument 4 of date_bucket function.").arg(typeName(o.type)));
        if (dateTypeCode(o.type) != dateTypeCode(d.type))
            c.fail(0, QStringLiteral("DATE_BUCKET with an origin of another type than its date is not supported by the embedded engine."));
        origin = o.sql;
    }
    return result(QStringLiteral("tsql_datebucket(%1, %2, %3, %4, %5)")
                      .arg(S(d.sql), S(dateTypeCode(d.type)), S(int(u)), S(width), S(origin)),
                  d.type);
}

// DATEFROMPARTS and the others: tsql_fromparts(type, y, m, d, h, mi, s, fraction, digits).
TypedSql fromParts(FunctionCall &c)
{
    const QString &n = c.name();
    QStringList a;
    for (int i = 0; i < c.argc(); ++i)
        a << c.number(i, Base::BigInt);
    SqlType type;
    QStringList parts;
    // The scale decides the result's type, so it must be known while translating. That is why the
    // parsed expression is inspected and not the translated argument; an expression such as 1 + 2,
    // a variable or NULL ends in error 10760.
    auto precision = [&](int i) {
        const Expr &p = c.argExpr(i);
        if (p.kind != Expr::Kind::Integer || p.text.toInt() > 7)
            c.fail(10760, QStringLiteral("Scale argument is not valid. Valid expressions for data type %1 scale argument "
                                         "are integer constants and integer constant expressions.")
                              .arg(n == QLatin1String("TIMEFROMPARTS") ? QStringLiteral("time") : QStringLiteral("datetime2")));
        return p.text.toInt();
    };
    // Each branch lays its arguments out as the eight values the runtime expects and fills absent
    // parts with 0. The fixed indexes into a rely on the argument counts in kRules:
    // DATETIMEFROMPARTS reads up to a[6] and is registered with exactly seven.
    if (n == QLatin1String("DATEFROMPARTS")) {
        type = SqlType::of(Base::Date);
        parts = {a[0], a[1], a[2], QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    } else if (n == QLatin1String("DATETIMEFROMPARTS")) {
        type = SqlType::of(Base::DateTime);
        parts = {a[0], a[1], a[2], a[3], a[4], a[5], a[6], QStringLiteral("3")};
    } else if (n == QLatin1String("SMALLDATETIMEFROMPARTS")) {
        type = SqlType::of(Base::SmallDateTime);
        parts = {a[0], a[1], a[2], a[3], a[4], QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    } else if (n == QLatin1String("DATETIME2FROMPARTS")) {
        const int p = precision(7);
        type = SqlType::dateType(Base::DateTime2, p);
        parts = {a[0], a[1], a[2], a[3], a[4], a[5], a[6], QString::number(p)};
    } else {
        // TIMEFROMPARTS is the one registered name left, with its scale in the fifth argument. Its
        // parts are given the date 1900-01-01, since the runtime call has no form without a date.
        const int p = precision(4);
        type = SqlType::dateType(Base::Time, p);
        parts = {QStringLiteral("1900"), QStringLiteral("1"), QStringLiteral("1"), a[0], a[1], a[2], a[3], QString::number(p)};
    }
    return result(QStringLiteral("tsql_fromparts(%1, %2)").arg(S(dateTypeCode(type)), S(parts.join(QStringLiteral(", ")))), type);
}

TypedSql isDate(FunctionCall &c)
{
    return result(QStringLiteral("tsql_isdate(%1, %2)").arg(S(c.text(0)), S(c.session().dateOrder)), SqlType::of(Base::Int));
}

// Each row gives a name, the least and the greatest number of arguments, and the handler. Handlers
// shared by several names compare c.name() with these upper-case spellings, so a new name for a
// shared handler also needs a look at its branches; otherwise it lands in the last one.
const FunctionRule kRules[] = {
    {"GETDATE", 0, 0, now},
    {"CURRENT_TIMESTAMP", 0, 0, now},
    {"GETUTCDATE", 0, 0, now},
    {"SYSDATETIME", 0, 0, now},
    {"SYSUTCDATETIME", 0, 0, now},
    {"YEAR", 1, 1, yearMonthDay},
    {"MONTH", 1, 1, yearMonthDay},
    {"DAY", 1, 1, yearMonthDay},
    {"DATEPART", 2, 2, datePart},
    {"DATENAME", 2, 2, datePart},
    {"DATEADD", 3, 3, dateAdd},
    {"DATEDIFF", 3, 3, dateDiff},
    {"DATEDIFF_BIG", 3, 3, dateDiff},
    {"EOMONTH", 1, 2, endOfMonth},
    {"DATETRUNC", 2, 2, dateTrunc},
    {"DATE_BUCKET", 3, 4, dateBucket},
    {"DATEFROMPARTS", 3, 3, fromParts},
    {"DATETIMEFROMPARTS", 7, 7, fromParts},
    {"SMALLDATETIMEFROMPARTS", 5, 5, fromParts},
    {"DATETIME2FROMPARTS", 8, 8, fromParts},
    {"TIMEFROMPARTS", 5, 5, fromParts},
    {"ISDATE", 1, 1, isDate},
};

} // namespace

// The span refers to the constant table itself, which lives as long as the program, so callers may
// keep it.
std::span<const FunctionRule> dateFunctionRules()
{
    return kRules;
}

} // namespace data::tsql
