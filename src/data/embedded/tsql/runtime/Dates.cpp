// The registered date functions: conversions to and from the date and time
// types, DATEPART, DATENAME, DATEADD, DATEDIFF, EOMONTH, the FROMPARTS
// family, ISDATE and datetime arithmetic. Every argument that says how to
// work (type, unit, DATEFORMAT, DATEFIRST, style) is a constant of the
// emitted SQL; only the value itself is read per row.
#include "DateValue.h"
#include "Support.h"

#include <QString>

#include <cmath>
#include <limits>

namespace data::tsql::runtime {

namespace {

// Source codes of tsql_todate: what the value was before the conversion.
enum Source {
    SourceUnknown = -1,
    SourceVarchar = 0,
    SourceNvarchar = 1,
    SourceChar = 2,
    SourceNchar = 3,
    SourceDate = 10, // + DateKind
    SourceInt = 20,
    SourceNumeric = 21,
    SourceFloat = 22,
};

const char *kindName(DateKind k)
{
    switch (k) {
    case DateKind::Date: return "date";
    case DateKind::Time: return "time";
    case DateKind::SmallDateTime: return "smalldatetime";
    case DateKind::DateTime: return "datetime";
    case DateKind::DateTime2: return "datetime2";
    }
    return "datetime";
}

QString sourceName(int source)
{
    switch (source) {
    case SourceNvarchar: return QStringLiteral("nvarchar");
    case SourceChar: return QStringLiteral("char");
    case SourceNchar: return QStringLiteral("nchar");
    case SourceInt: return QStringLiteral("int");
    case SourceNumeric: return QStringLiteral("numeric");
    case SourceFloat: return QStringLiteral("float");
    default:
        if (source > SourceDate && source < SourceDate + 10)
            return QLatin1String(kindName(DateKind(source - SourceDate)));
        return QStringLiteral("varchar");
    }
}

void notADate(sqlite3_context *ctx)
{
    raise(ctx, 241, QStringLiteral("Conversion failed when converting date and/or time from character string."));
}

void outOfRange(sqlite3_context *ctx, const QString &from, DateKind to)
{
    raise(ctx, 242, QStringLiteral("The conversion of a %1 data type to a %2 data type resulted in an out-of-range value.")
                        .arg(from, QLatin1String(kindName(to))));
}

void resultMoment(sqlite3_context *ctx, const Moment &m, DateType type)
{
    char buf[48];
    const std::size_t n = writeStored(buf, m, type);
    sqlite3_result_text(ctx, buf, int(n), SQLITE_TRANSIENT);
}

// The value of an argument of a date type, as a moment. A number here was
// stored by another program in a column of a date type (SQLite reads
// 20240105 in a DATE column as a number): it reads as text.
bool argMoment(sqlite3_context *ctx, sqlite3_value *v, DateType type, Moment *out)
{
    if (!readStored(textOf(v), type.kind, out)) {
        notADate(ctx);
        return false;
    }
    return true;
}

Moment shownMilliseconds(const Moment &m, DateType type)
{
    if (type.kind != DateKind::DateTime)
        return m;
    Moment r = m;
    r.ticks = m.ticks / kTicksPerSecond * kTicksPerSecond + std::int64_t(datetimeMilliseconds(m.ticks)) * 10'000;
    return r;
}

// tsql_todate(x, target, source, order, style): CAST, CONVERT and the
// implicit conversions to a date type.
void fnToDate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const DateType target = DateType::fromCode(sqlite3_value_int(argv[1]));
    int source = sqlite3_value_int(argv[2]);
    const DateOrder order = DateOrder(sqlite3_value_int(argv[3]));
    const int style = sqlite3_value_int(argv[4]);
    sqlite3_value *v = argv[0];
    if (source == SourceUnknown)
        source = sqlite3_value_type(v) == SQLITE_INTEGER ? SourceInt
                 : sqlite3_value_type(v) == SQLITE_FLOAT ? SourceFloat
                                                          : SourceVarchar;
    Moment m;
    if (source >= SourceInt) {
        if (!target.legacy())
            return raise(ctx, 529, QStringLiteral("Explicit conversion from data type %1 to %2 is not allowed.")
                                       .arg(sourceName(source), QLatin1String(kindName(target.kind))));
        if (momentFromNumber(sqlite3_value_double(v), source == SourceInt && sqlite3_value_type(v) == SQLITE_INTEGER,
                             target, &m)
            != DateStatus::Ok)
            return raise(ctx, 8115, QStringLiteral("Arithmetic overflow error converting expression to data type %1.")
                                        .arg(QLatin1String(kindName(target.kind))));
        return resultMoment(ctx, m, target);
    }
    if (source > SourceDate) {
        const DateKind from = DateKind(source - SourceDate);
        Moment in;
        if (!readStored(textOf(v), from, &in))
            return notADate(ctx);
        if (from == DateKind::Date && target.kind == DateKind::Time)
            in.ticks = 0;
        if (fitMoment(in, target, &m) != DateStatus::Ok)
            return outOfRange(ctx, QLatin1String(kindName(from)), target.kind);
        return resultMoment(ctx, m, target);
    }
    switch (parseDateText(textOf(v), target, order, style, &m)) {
    case DateStatus::Ok: return resultMoment(ctx, m, target);
    case DateStatus::OutOfRange: return outOfRange(ctx, sourceName(source), target.kind);
    case DateStatus::NotADate: return notADate(ctx);
    }
}

// tsql_datetext(x, type, style): CONVERT of a date value to text.
void fnDateText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const DateType type = DateType::fromCode(sqlite3_value_int(argv[1]));
    const int style = sqlite3_value_int(argv[2]);
    Moment m;
    if (!argMoment(ctx, argv[0], type, &m))
        return;
    std::string s;
    switch (formatStyle(m, type, style, &s)) {
    case StyleStatus::Ok: return resultText(ctx, s);
    case StyleStatus::Invalid:
        return raise(ctx, 281, QStringLiteral("%1 is not a valid style number when converting from %2 to a character string.")
                                   .arg(style)
                                   .arg(QLatin1String(kindName(type.kind))));
    case StyleStatus::Unsupported:
        return raise(ctx, 0, QStringLiteral("CONVERT style %1 of a %2 value is not supported by the embedded engine.")
                                 .arg(style)
                                 .arg(QLatin1String(kindName(type.kind))));
    }
}

// tsql_datenum(x, type, integral): a datetime or smalldatetime as its day
// number; to an integer type it rounds to the nearest day.
void fnDateNumber(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    Moment m;
    if (!argMoment(ctx, argv[0], DateType::fromCode(sqlite3_value_int(argv[1])), &m))
        return;
    const double days = numberFromMoment(m);
    if (sqlite3_value_int(argv[2]) != 0)
        return sqlite3_result_int64(ctx, sqlite3_int64(std::floor(days + 0.5)));
    sqlite3_result_double(ctx, days);
}

// Units, as the translator numbers them.
enum Unit {
    Year, Quarter, Month, DayOfYear, Day, Week, Weekday, Hour, Minute, Second, Millisecond, Microsecond,
    Nanosecond, IsoWeek,
};

int weekdayUnder(std::int64_t days, int dateFirst)
{
    return (isoWeekday(days) - dateFirst + 7) % 7 + 1;
}

int isoWeekOf(std::int64_t days)
{
    // The week's Thursday decides its year.
    const std::int64_t thursday = days - isoWeekday(days) + 4;
    const Civil c = civilFromDays(thursday);
    return int((thursday - daysFromCivil(c.year, 1, 1)) / 7 + 1);
}

std::int64_t partOf(Unit u, const Moment &m, int dateFirst)
{
    const Civil c = civilFromDays(m.days);
    const std::int64_t jan1 = daysFromCivil(c.year, 1, 1);
    const std::int64_t seconds = m.ticks / kTicksPerSecond;
    const std::int64_t fraction = m.ticks % kTicksPerSecond;
    switch (u) {
    case Year: return c.year;
    case Quarter: return (c.month - 1) / 3 + 1;
    case Month: return c.month;
    case DayOfYear: return m.days - jan1 + 1;
    case Day: return c.day;
    case Week: return (m.days - jan1 + weekdayUnder(jan1, dateFirst) - 1) / 7 + 1;
    case Weekday: return weekdayUnder(m.days, dateFirst);
    case Hour: return seconds / 3600;
    case Minute: return seconds / 60 % 60;
    case Second: return seconds % 60;
    case Millisecond: return fraction / 10'000;
    case Microsecond: return fraction / 10;
    case Nanosecond: return fraction * 100;
    case IsoWeek: return isoWeekOf(m.days);
    }
    return 0;
}

// tsql_datepart(x, type, unit, datefirst)
void fnDatePart(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const DateType type = DateType::fromCode(sqlite3_value_int(argv[1]));
    Moment m;
    if (!argMoment(ctx, argv[0], type, &m))
        return;
    sqlite3_result_int64(ctx, partOf(Unit(sqlite3_value_int(argv[2])), shownMilliseconds(m, type), sqlite3_value_int(argv[3])));
}

// tsql_datename(x, type, unit, datefirst)
void fnDateName(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const DateType type = DateType::fromCode(sqlite3_value_int(argv[1]));
    Moment m;
    if (!argMoment(ctx, argv[0], type, &m))
        return;
    static const char *const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    static const char *const weekdays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    const Unit u = Unit(sqlite3_value_int(argv[2]));
    if (u == Month)
        return resultText(ctx, months[civilFromDays(m.days).month - 1]);
    if (u == Weekday)
        return resultText(ctx, weekdays[isoWeekday(m.days) - 1]);
    resultText(ctx, std::to_string(partOf(u, shownMilliseconds(m, type), sqlite3_value_int(argv[3]))));
}

bool addMonths(Moment &m, std::int64_t months)
{
    const Civil c = civilFromDays(m.days);
    const std::int64_t total = std::int64_t(c.year) * 12 + (c.month - 1) + months;
    if (total < 12 || total >= 10000 * 12)
        return false;
    const int y = int(total / 12);
    const int mo = int(total % 12) + 1;
    m.days = daysFromCivil(y, mo, std::min(c.day, daysInMonth(y, mo)));
    return true;
}

// tsql_dateadd(x, type, unit, n)
void fnDateAdd(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[3]))
        return sqlite3_result_null(ctx);
    const DateType type = DateType::fromCode(sqlite3_value_int(argv[1]));
    const Unit u = Unit(sqlite3_value_int(argv[2]));
    Number n;
    if (!toNumber(ctx, argv[3], TargetInt, false, &n))
        return;
    const double kd = n.isInt ? double(n.i) : std::trunc(n.d);
    if (kd > 2147483647.0 || kd < -2147483648.0)
        return raise(ctx, 8115, QStringLiteral("Arithmetic overflow error converting expression to data type int."));
    const std::int64_t k = std::int64_t(kd);
    Moment m;
    if (!argMoment(ctx, argv[0], type, &m))
        return;
    bool ok = true;
    switch (u) {
    case Year: ok = addMonths(m, k * 12); break;
    case Quarter: ok = addMonths(m, k * 3); break;
    case Month: ok = addMonths(m, k); break;
    case DayOfYear:
    case Day:
    case Weekday: m.days += k; break;
    case Week: m.days += 7 * k; break;
    default: {
        const std::int64_t unit = u == Hour ? 3600 * kTicksPerSecond
                                  : u == Minute ? 60 * kTicksPerSecond
                                  : u == Second ? kTicksPerSecond
                                  : u == Millisecond ? 10'000
                                  : u == Microsecond ? 10
                                                     : 0;
        // Nanoseconds: to the nearest tick. A shift past 4e18 ticks (12,000
        // years) leaves every type's range, and 64 bits soon after.
        if (std::fabs(double(k) * double(unit)) > 4e18) {
            ok = false;
            break;
        }
        const std::int64_t total = unit ? k * unit : (k >= 0 ? (k + 50) / 100 : -((-k + 50) / 100));
        const std::int64_t all = m.ticks + total;
        const std::int64_t dayShift = all >= 0 ? all / kTicksPerDay : -((-all + kTicksPerDay - 1) / kTicksPerDay);
        m.days += dayShift;
        m.ticks = all - dayShift * kTicksPerDay;
        break;
    }
    }
    Moment out;
    if (type.kind == DateKind::Time)
        m.days = kDay1900; // time wraps around midnight
    if (!ok || fitMoment(m, type, &out) != DateStatus::Ok)
        return raise(ctx, 517, QStringLiteral("Adding a value to a '%1' column caused an overflow.")
                                   .arg(QLatin1String(kindName(type.kind))));
    resultMoment(ctx, out, type);
}

std::int64_t floorDiv(std::int64_t x, std::int64_t y)
{
    return x >= 0 ? x / y : -((-x + y - 1) / y);
}

// tsql_datediff(a, typeA, b, typeB, unit, big): boundaries crossed from a to b.
void fnDateDiff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[2]))
        return sqlite3_result_null(ctx);
    const DateType ta = DateType::fromCode(sqlite3_value_int(argv[1]));
    const DateType tb = DateType::fromCode(sqlite3_value_int(argv[3]));
    Moment a, b;
    if (!argMoment(ctx, argv[0], ta, &a) || !argMoment(ctx, argv[2], tb, &b))
        return;
    a = shownMilliseconds(a, ta);
    b = shownMilliseconds(b, tb);
    const Civil ca = civilFromDays(a.days), cb = civilFromDays(b.days);
    const Unit u = Unit(sqlite3_value_int(argv[4]));
    auto at = [](const Moment &m, std::int64_t unitTicks) {
        return m.days * (kTicksPerDay / unitTicks) + m.ticks / unitTicks;
    };
    double r = 0; // nanoseconds can leave 64 bits for far-apart moments
    switch (u) {
    case Year: r = cb.year - ca.year; break;
    case Quarter: {
        const std::int64_t quarters = (std::int64_t(cb.year) * 4 + (cb.month - 1) / 3)
                                      - (std::int64_t(ca.year) * 4 + (ca.month - 1) / 3);
        r = double(quarters);
        break;
    }
    case Month: r = double((std::int64_t(cb.year) * 12 + cb.month) - (std::int64_t(ca.year) * 12 + ca.month)); break;
    case DayOfYear:
    case Day:
    case Weekday: r = double(b.days - a.days); break;
    // Weeks start on Sunday whatever DATEFIRST says; 1970-01-04 (day 3) was one.
    case Week: r = double(floorDiv(b.days + 4, 7) - floorDiv(a.days + 4, 7)); break;
    case Hour: r = double(at(b, 3600 * kTicksPerSecond) - at(a, 3600 * kTicksPerSecond)); break;
    case Minute: r = double(at(b, 60 * kTicksPerSecond) - at(a, 60 * kTicksPerSecond)); break;
    case Second: r = double(at(b, kTicksPerSecond) - at(a, kTicksPerSecond)); break;
    case Millisecond: r = double(at(b, 10'000) - at(a, 10'000)); break;
    case Microsecond: r = double(at(b, 10) - at(a, 10)); break;
    default: r = (double(b.days - a.days) * double(kTicksPerDay) + double(b.ticks - a.ticks)) * 100.0; break;
    }
    const bool big = sqlite3_value_int(argv[5]) != 0;
    const double limit = big ? 9.2233720368547758e18 : 2147483648.0;
    if (r >= limit || r < -limit)
        return raise(ctx, 535, QStringLiteral("The %1 function resulted in an overflow. The number of dateparts "
                                              "separating two date/time instances is too large. Try to use %1 with a "
                                              "less precise datepart.")
                                   .arg(big ? QStringLiteral("datediff_big") : QStringLiteral("datediff")));
    sqlite3_result_int64(ctx, sqlite3_int64(r));
}

// tsql_eomonth(x, type, months): the last day of the month, as a date.
void fnEndOfMonth(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[2]))
        return sqlite3_result_null(ctx);
    Moment m;
    if (!argMoment(ctx, argv[0], DateType::fromCode(sqlite3_value_int(argv[1])), &m))
        return;
    Number n;
    if (!toNumber(ctx, argv[2], TargetInt, false, &n))
        return;
    if (!addMonths(m, n.isInt ? n.i : std::int64_t(std::trunc(n.d))))
        return raise(ctx, 517, QStringLiteral("Adding a value to a 'date' column caused an overflow."));
    const Civil c = civilFromDays(m.days);
    m.days = daysFromCivil(c.year, c.month, daysInMonth(c.year, c.month));
    m.ticks = 0;
    resultMoment(ctx, m, {DateKind::Date, 0});
}

// tsql_datetrunc(x, type, unit, datefirst): the value cut down to the start
// of its year, quarter, month, day, week (by DATEFIRST; iso_week from
// Monday), hour, minute, second, millisecond or microsecond, in its type.
void fnDateTrunc(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const DateType type = DateType::fromCode(sqlite3_value_int(argv[1]));
    Moment m;
    if (!argMoment(ctx, argv[0], type, &m))
        return;
    const Civil c = civilFromDays(m.days);
    const int dateFirst = sqlite3_value_int(argv[3]);
    std::int64_t tickUnit = 0;
    switch (Unit(sqlite3_value_int(argv[2]))) {
    case Year: m.days = daysFromCivil(c.year, 1, 1); break;
    case Quarter: m.days = daysFromCivil(c.year, (c.month - 1) / 3 * 3 + 1, 1); break;
    case Month: m.days = daysFromCivil(c.year, c.month, 1); break;
    case Week: m.days -= (isoWeekday(m.days) - dateFirst + 7) % 7; break;
    case IsoWeek: m.days -= isoWeekday(m.days) - 1; break;
    case Hour: tickUnit = 3600 * kTicksPerSecond; break;
    case Minute: tickUnit = 60 * kTicksPerSecond; break;
    case Second: tickUnit = kTicksPerSecond; break;
    case Millisecond: tickUnit = 10'000; break;
    case Microsecond: tickUnit = 10; break;
    default: break; // day and dayofyear
    }
    m.ticks = tickUnit ? m.ticks - m.ticks % tickUnit : 0;
    if (type.kind == DateKind::DateTime && tickUnit == 10'000)
        m = shownMilliseconds(m, type);
    Moment out;
    if (fitMoment(m, type, &out) != DateStatus::Ok)
        return outOfRange(ctx, QLatin1String(kindName(type.kind)), type.kind);
    resultMoment(ctx, out, type);
}

// tsql_datebucket(x, type, unit, width, origin): the start of the bucket of
// width units, counted from the origin (1900-01-01 00:00 when NULL), that
// holds the value, in its type.
void fnDateBucket(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[3]))
        return sqlite3_result_null(ctx);
    const DateType type = DateType::fromCode(sqlite3_value_int(argv[1]));
    const std::int64_t width = sqlite3_value_int64(argv[3]);
    if (width <= 0)
        return raise(ctx, 9834, QStringLiteral("Invalid bucket width value passed to date_bucket function. Only positive "
                                               "values are allowed."));
    Moment m;
    Moment origin{kDay1900, 0};
    if (!argMoment(ctx, argv[0], type, &m) || (!isNull(argv[4]) && !argMoment(ctx, argv[4], type, &origin)))
        return;
    if (!type.hasDate())
        m.days = origin.days = 0;
    const Unit unit = Unit(sqlite3_value_int(argv[2]));
    Moment bucket = origin;
    if (unit == Year || unit == Quarter || unit == Month) {
        const std::int64_t months = unit == Year ? 12 * width : unit == Quarter ? 3 * width : width;
        const Civil c = civilFromDays(m.days), o = civilFromDays(origin.days);
        std::int64_t k = floorDiv((std::int64_t(c.year) * 12 + c.month) - (std::int64_t(o.year) * 12 + o.month), months) * months;
        addMonths(bucket, k);
        if (bucket.days > m.days || (bucket.days == m.days && bucket.ticks > m.ticks)) {
            bucket = origin;
            addMonths(bucket, k - months);
        }
    } else {
        const std::int64_t unitTicks = unit == Week     ? 7 * kTicksPerDay
                                       : unit == Day    ? kTicksPerDay
                                       : unit == Hour   ? 3600 * kTicksPerSecond
                                       : unit == Minute ? 60 * kTicksPerSecond
                                       : unit == Second ? kTicksPerSecond
                                                        : 10'000; // millisecond
        const std::int64_t span = (m.days - origin.days) * kTicksPerDay + (m.ticks - origin.ticks);
        const std::int64_t start = floorDiv(span, unitTicks * width) * unitTicks * width + origin.ticks;
        bucket.days = origin.days + floorDiv(start, kTicksPerDay);
        bucket.ticks = start - floorDiv(start, kTicksPerDay) * kTicksPerDay;
    }
    Moment out;
    if (fitMoment(bucket, type, &out) != DateStatus::Ok)
        return outOfRange(ctx, QLatin1String(kindName(type.kind)), type.kind);
    resultMoment(ctx, out, type);
}

// tsql_fromparts(type, year, month, day, hour, minute, second, fraction, digits)
void fnFromParts(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    for (int i = 1; i < argc; ++i)
        if (isNull(argv[i]))
            return sqlite3_result_null(ctx);
    const DateType type = DateType::fromCode(sqlite3_value_int(argv[0]));
    std::int64_t v[8];
    for (int i = 1; i < 9; ++i) {
        Number n;
        if (!toNumber(ctx, argv[i], TargetBigint, false, &n))
            return;
        v[i - 1] = n.isInt ? n.i : std::int64_t(std::trunc(n.d));
    }
    const auto [year, month, day, hour, minute, second, fraction, digits] = v;
    auto invalid = [&]() {
        raise(ctx, 289, QStringLiteral("Cannot construct data type %1, some of the arguments have values which are not valid.")
                            .arg(QLatin1String(kindName(type.kind))));
    };
    std::int64_t unit = 1;
    for (std::int64_t i = 0; i < digits; ++i)
        unit *= 10;
    if (year < 1 || year > 9999 || !validCivil(int(year), int(month), int(day)) || hour < 0 || hour > 23 || minute < 0
        || minute > 59 || second < 0 || second > 59 || fraction < 0 || fraction >= unit || digits < 0 || digits > 7)
        return invalid();
    Moment m;
    m.days = daysFromCivil(int(year), int(month), int(day));
    m.ticks = ((hour * 60 + minute) * 60 + second) * kTicksPerSecond + fraction * (kTicksPerSecond / unit);
    Moment out;
    if (fitMoment(m, type, &out) != DateStatus::Ok)
        return invalid();
    resultMoment(ctx, out, type);
}

// tsql_isdate(x, order): 1 when x reads as a datetime.
void fnIsDate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_int(ctx, 0);
    Moment m;
    const DateStatus st = parseDateText(textOf(argv[0]), {DateKind::DateTime, 3}, DateOrder(sqlite3_value_int(argv[1])), -1, &m);
    sqlite3_result_int(ctx, st == DateStatus::Ok ? 1 : 0);
}

// tsql_datearith(a, b, type, subtract): datetime and smalldatetime plus or
// minus one another, as day numbers.
void fnDateArith(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    const DateType type = DateType::fromCode(sqlite3_value_int(argv[2]));
    Moment a, b, out;
    if (!argMoment(ctx, argv[0], type, &a) || !argMoment(ctx, argv[1], type, &b))
        return;
    const double x = numberFromMoment(a), y = numberFromMoment(b);
    const double r = sqlite3_value_int(argv[3]) != 0 ? x - y : x + y;
    if (momentFromNumber(r, false, type, &out) != DateStatus::Ok)
        return raise(ctx, 517, QStringLiteral("Adding a value to a '%1' column caused an overflow.")
                                   .arg(QLatin1String(kindName(type.kind))));
    resultMoment(ctx, out, type);
}

const FunctionDef kFunctions[] = {
    {"tsql_todate", 5, fnToDate, true, true},
    {"tsql_datetext", 3, fnDateText, true},
    {"tsql_datenum", 3, fnDateNumber, true},
    {"tsql_datepart", 4, fnDatePart, true},
    {"tsql_datename", 4, fnDateName, true},
    {"tsql_dateadd", 4, fnDateAdd, true},
    {"tsql_datediff", 6, fnDateDiff, true},
    {"tsql_eomonth", 3, fnEndOfMonth, true},
    {"tsql_datetrunc", 4, fnDateTrunc, true},
    {"tsql_datebucket", 5, fnDateBucket, true},
    {"tsql_fromparts", 9, fnFromParts, true},
    {"tsql_isdate", 2, fnIsDate, true},
    {"tsql_datearith", 4, fnDateArith, true},
};

} // namespace

void registerDateFunctions(sqlite3 *db)
{
    registerFunctions(db, kFunctions);
}

} // namespace data::tsql::runtime
