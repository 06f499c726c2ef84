// Built-in functions: the aggregates, values and numbers, and the lookup
// of a function's rule among every family's table.
#include "FunctionCall.h"

#include <QHash>
#include <QSet>
#include <QScopedValueRollback>

namespace data::tsql {

using Base = SqlType::Base;

namespace {

// ---- aggregates ----

TypedSql count(FunctionCall &c)
{
    // COUNT and COUNT_BIG differ only in the type reported here; the SQL text made for them is the
    // same.
    const SqlType type = SqlType::of(c.name() == QLatin1String("COUNT") ? Base::Int : Base::BigInt);
    // The star is tested on the expression before c.arg(0) is called, so it is not translated as a
    // value. It counts rows, where count(x) leaves out the NULLs of x.
    if (c.argExpr(0).kind == Expr::Kind::Star)
        return result(QStringLiteral("count(*)"), type);
    const TypedSql a = c.arg(0);
    // The collation matters under DISTINCT, where it decides which texts count as the same value.
    return result(QStringLiteral("count(%1%2)").arg(c.expr().distinct ? QStringLiteral("DISTINCT ") : QString(), collated(a)),
                  type);
}

// One body serves MIN and MAX, since the lower-case name is also SQLite's aggregate. The argument
// carries its collation because that decides which text is least or greatest, and the result keeps
// the argument's type.
TypedSql minMax(FunctionCall &c)
{
    if (c.argExpr(0).kind == Expr::Kind::Star)
        c.fail(102, QStringLiteral("Incorrect syntax near '*'."));
    const TypedSql a = c.arg(0);
    const QString distinct = c.expr().distinct ? QStringLiteral("DISTINCT ") : QString();
    return result(QStringLiteral("%1(%2%3)").arg(c.lowerName(), distinct, collated(a)), a.type);
}

// The argument's type picks both the SQL and the result type, so the order of the tests matters:
// text, dates and bit are refused first, and money is tested before Numeric so that it stays
// money.
TypedSql sumAvg(FunctionCall &c)
{
    if (c.argExpr(0).kind == Expr::Kind::Star)
        c.fail(102, QStringLiteral("Incorrect syntax near '*'."));
    const TypedSql a = c.arg(0);
    const QString distinct = c.expr().distinct ? QStringLiteral("DISTINCT ") : QString();
    if (a.type.isText() || a.type.isDate() || a.type.base == Base::Bit)
        c.fail(8117, QStringLiteral("Operand data type %1 is invalid for %2 operator.")
                         .arg(typeName(a.type),
                              c.lowerName()));
    // An argument of unknown type goes through tsql_num before it is added up; an argument of
    // known type is used as it is.
    const QString v = a.type.base == Base::Unknown ? QStringLiteral("tsql_num(%1, 3, 0)").arg(a.sql) : a.sql;
    if (c.name() == QLatin1String("SUM")) {
        // The sum of tinyint, smallint or int is an int, which it can overflow.
        if (a.type.base == Base::Int)
            return result(QStringLiteral("tsql_int32(sum(%1%2))").arg(distinct, v), SqlType::of(Base::Int));
        // SUM widens a decimal to precision 38 and keeps its scale, so decimal(10,2) sums to
        // decimal(38,2). A negative scale means unknown: std::max keeps it out of numericType, and
        // the next assignment puts it back.
        SqlType type = a.type;
        if (a.type.money) {
            type = moneyType();
        } else if (a.type.base == Base::Numeric) {
            type = numericType(38, std::max(a.type.scale, 0));
            type.scale = a.type.scale; // unknown stays unknown
        }
        return result(QStringLiteral("sum(%1%2)").arg(distinct, v), type);
    }
    // AVG divides the sum, which must fit the result's type (int for the
    // smaller integers too).
    if (a.type.base == Base::Int)
        return result(QStringLiteral("(tsql_int32(sum(%1%2)) / count(%1%2))").arg(distinct, v), SqlType::of(Base::Int));
    // SQLite's avg() gives a float, so the cast brings it back to a whole number by dropping the
    // fraction: 1 and 2 average 1.5, which becomes 1.
    if (a.type.base == Base::BigInt)
        return result(QStringLiteral("CAST(avg(%1%2) AS INTEGER)").arg(distinct, v), a.type);
    const QString sql = QStringLiteral("avg(%1%2)").arg(distinct, v);
    if (a.type.money)
        return result(QStringLiteral("tsql_dec(%1, 19, 4, 0)").arg(sql), moneyType());
    // The average has at least six decimals: decimal(10,2) gives scale 6, a scale of 8 stays 8,
    // and an unknown scale counts as 0 and so gives 6.
    if (a.type.base == Base::Numeric)
        return result(sql, numericType(38, std::max(6, std::max(a.type.scale, 0))));
    // What is left is a float, or an argument of unknown type, whose average stays untyped.
    return result(sql, a.type.base == Base::Unknown ? SqlType{} : SqlType::of(Base::Float));
}

// ---- values and NULL ----

TypedSql isNull(FunctionCall &c)
{
    const TypedSql a = c.arg(0);
    const TypedSql b = c.arg(1);
    TypedSql out;
    // A first argument that is a bare NULL has no type to give, so ISNULL(NULL, 'x') takes the
    // type of 'x', and the replacement then needs no conversion.
    out.type = a.type.base == Base::Null ? b.type : a.type;
    // The replacement takes the first argument's type, length included.
    const QString second = a.type.base == Base::Null ? b.sql : c.assign(b, out.type).sql;
    out.sql = QStringLiteral("ifnull(%1, %2)").arg(a.sql, second);
    // The result is still tied to the first argument's table, but no base column is set, as its
    // values may come from the replacement.
    out.baseTable = a.baseTable;
    return out;
}

// It takes two passes, because the common type is known only once every argument has been
// translated and merged; only then can each one be converted to it.
TypedSql coalesce(FunctionCall &c)
{
    std::vector<TypedSql> a;
    SqlType type{Base::Null};
    for (int i = 0; i < c.argc(); ++i) {
        a.push_back(c.arg(i));
        type = merge(type, a.back().type);
    }
    // The type is still Null here only when no argument brought a type of its own.
    if (type.base == Base::Null)
        c.fail(4127, QStringLiteral("At least one of the arguments to COALESCE must be an expression that is not the NULL constant."));
    QStringList parts;
    for (const TypedSql &x : a)
        parts << c.convertTo(x, type).sql;
    return result(QStringLiteral("coalesce(%1)").arg(parts.join(QStringLiteral(", "))), type);
}

// The first argument's SQL serves in the comparison and again as the ELSE value. A comparison with
// NULL is not true, so a NULL second argument leaves the first one as the result.
TypedSql nullIf(FunctionCall &c)
{
    const TypedSql a = c.arg(0);
    if (a.type.base == Base::Null)
        c.fail(4151, QStringLiteral("The type of the first argument to NULLIF cannot be the NULL constant because the type "
                                    "of the first argument has to be known."));
    // The second argument is translated only after the check above, so error 4151 comes before any
    // error inside it.
    const TypedSql b = c.arg(1);
    return result(QStringLiteral("(CASE WHEN %1 THEN NULL ELSE %2 END)").arg(c.compare(QStringLiteral("="), a, b), a.sql), a.type);
}

// A condition that comes out NULL takes the ELSE branch, like a false one, since CASE follows WHEN
// only on true. Both values are converted to their merged type, so the result has one type
// whichever branch is taken.
TypedSql iif(FunctionCall &c)
{
    // The test looks at the expressions themselves, before anything is translated, so it catches
    // two literal NULLs and not values that merely turn out NULL.
    if (c.argExpr(1).kind == Expr::Kind::Null && c.argExpr(2).kind == Expr::Kind::Null)
        c.fail(8133, kAllResultsNull);
    const QString condition = c.condition(0);
    const TypedSql a = c.arg(1);
    const TypedSql b = c.arg(2);
    const SqlType type = merge(a.type, b.type);
    auto v = [&](const TypedSql &x) { return c.convertTo(x, type).sql; };
    return result(QStringLiteral("(CASE WHEN %1 THEN %2 ELSE %3 END)").arg(condition, v(a), v(b)), type);
}

// CHOOSE (index, value1, value2 ...): the index truncated to an integer,
// the values typed as the one of highest precedence.
TypedSql choose(FunctionCall &c)
{
    const QString index = c.number(0, Base::Int);
    std::vector<TypedSql> values;
    SqlType type{Base::Null};
    for (int i = 1; i < c.argc(); ++i) {
        values.push_back(c.arg(i));
        type = merge(type, values.back().type);
    }
    // The CASE has no ELSE, so an index that matches no WHEN gives NULL: with three values, 0, 4
    // and a NULL index all do. The WHEN numbers start at 1, one above the place in the vector.
    QString sql = QStringLiteral("(CASE CAST(%1 AS INTEGER)").arg(index);
    for (std::size_t i = 0; i < values.size(); ++i)
        sql += QStringLiteral(" WHEN %1 THEN %2").arg(S(int(i) + 1), S(c.convertTo(values[i], type).sql));
    // Values that are all NULL leave no type to merge, and the result is then called int.
    return result(sql + QStringLiteral(" END)"), type.base == Base::Null ? SqlType::of(Base::Int) : type);
}

TypedSql isNumeric(FunctionCall &c)
{
    // The argument is translated even when the answer is a constant 0, so errors inside a date
    // expression are still reported.
    const TypedSql a = c.arg(0);
    if (a.type.isDate())
        return result(QStringLiteral("0"), SqlType::of(Base::Int));
    return result(QStringLiteral("tsql_isnumeric(%1)").arg(a.sql), SqlType::of(Base::Int));
}

// The number or date as .NET's en-US culture formats it; NULL for a format that
// does not apply.
TypedSql format(FunctionCall &c)
{
    const TypedSql v = c.arg(0);
    // A culture that was not given reaches the SQL function as NULL, so that function sees the
    // same number of arguments either way.
    const QString culture = c.argc() > 2 ? c.text(2) : QStringLiteral("NULL");
    if (v.type.isDate()) {
        // A time formats as a span of time, with rules of its own.
        if (v.type.base == Base::Time)
            c.fail(0, QStringLiteral("FORMAT of a time is not supported by the embedded engine; CONVERT with a style "
                                     "gives the server's time texts."));
        return result(QStringLiteral("tsql_format_date(%1, %2, %3, %4)").arg(S(v.sql), S(dateTypeCode(v.type)), S(c.text(1)), S(culture)),
                      SqlType::text(true, 4000));
    }
    // Text is refused here, while a NULL or an argument of unknown type passes and is left to
    // tsql_format at run time.
    if (!v.type.isNumber() && v.type.base != Base::Null && v.type.base != Base::Unknown) {
        c.fail(8116, QStringLiteral("Argument data type %1 is invalid for argument 1 of format function.")
                         .arg(v.type.unicode ? QStringLiteral("nvarchar") : QStringLiteral("varchar")));
    }
    // This tells tsql_format how to treat the value: 2 for whole numbers and bit, 1 for decimals,
    // 0 for the rest, NULL and unknown types included. The scale is passed on only for decimals
    // and is 0 otherwise.
    const int kind = v.type.base == Base::Int || v.type.base == Base::BigInt || v.type.base == Base::Bit ? 2
                     : v.type.base == Base::Numeric                                                      ? 1
                                                                                                          : 0;
    const QString fmt = c.text(1);
    return result(QStringLiteral("tsql_format(%1, %2, %3, %4, %5)")
                      .arg(S(v.sql), S(kind), S(v.type.base == Base::Numeric ? v.type.scale : 0), S(fmt), S(culture)),
                  SqlType::text(true, 4000));
}

// STR(x [, length [, decimals]]): varchar of the length.
TypedSql str(FunctionCall &c)
{
    // The argument is translated once, and the typed result is then converted to float.
    const TypedSql v = c.arg(0);
    const QString x = c.number(v, SqlType::of(Base::Float));
    int length = 10;
    QString lengthSql = QStringLiteral("10");
    if (c.argc() > 1) {
        lengthSql = c.number(1, Base::Int);
        // Only a length written as an integer literal is known now: STR(x, 8) is varchar(8). For a
        // variable or an expression the type gets -1, while the SQL function still receives the
        // real length through lengthSql.
        length = c.argExpr(1).kind == Expr::Kind::Integer ? c.argExpr(1).text.toInt() : -1;
    }
    const QString decimals = c.argc() > 2 ? c.number(2, Base::Int) : QStringLiteral("0");
    return result(QStringLiteral("tsql_str(%1, %2, %3)").arg(x, lengthSql, decimals), SqlType::text(false, length));
}

// last_insert_rowid() is 0 until the connection has inserted a row, and that 0 is turned into
// NULL.
TypedSql scopeIdentity(FunctionCall &)
{
    return result(QStringLiteral("(CASE WHEN last_insert_rowid() = 0 THEN NULL ELSE last_insert_rowid() END)"),
                  numericType(38, 0));
}

// The name is looked up during translation and written into the SQL as a literal, so the
// translated statement keeps the name it was made with. Without a schema the result is an empty
// string and not NULL.
TypedSql dbName(FunctionCall &c)
{
    const std::optional<QString> schema = c.catalog().schemaOf(QString());
    return result(quoteString(schema.value_or(QString())), SqlType::text(true, 128));
}

// ---- numbers ----

TypedSql absFloorCeiling(FunctionCall &c)
{
    // A number keeps its type, and anything else is reported as float. FLOOR and CEILING of a
    // decimal drop the scale, so decimal(10,2) becomes decimal(10,0), while ABS leaves it alone.
    const TypedSql a = c.arg(0);
    SqlType type = a.type.isNumber() ? a.type : SqlType::of(Base::Float);
    if (c.name() != QLatin1String("ABS") && type.base == Base::Numeric && !type.money) // money stays money
        type.scale = 0;
    // The SQL function's name is built from the T-SQL one: tsql_abs, tsql_floor or tsql_ceiling. A
    // name added to the rule table for this function needs an SQL function to match.
    QString sql = QStringLiteral("tsql_%1(%2)").arg(c.lowerName(), a.sql);
    // ABS keeps the type, so the least int or smallint has no absolute value
    // in it (error 8115).
    if (c.name() == QLatin1String("ABS") && type.base == Base::Int && type.intBytes > 1)
        sql = QStringLiteral("tsql_int32(%1, %2)").arg(sql, S(type.intBytes));
    return result(sql, type);
}

// The rounding is done by tsql_round, and a second call around it checks the range: tsql_dec for a
// decimal of known scale, tsql_int32 for the integers up to int. Bigint, float and decimals of
// unknown scale go without that check.
TypedSql round(FunctionCall &c)
{
    const TypedSql a = c.arg(0);
    const QString places = c.arg(1).sql;
    QString sql = c.argc() == 2 ? QStringLiteral("tsql_round(%1, %2)").arg(a.sql, places)
                                : QStringLiteral("tsql_round(%1, %2, %3)").arg(a.sql, places, c.arg(2).sql);
    // The result keeps the argument's type: a value rounded out of it
    // (ROUND(748.58, -3) as decimal(5,2)) is error 8115.
    if (a.type.base == Base::Numeric && a.type.scale >= 0)
        sql = QStringLiteral("tsql_dec(%1, %2, %3, 0)").arg(sql, S(a.type.precision), S(a.type.scale));
    else if (a.type.base == Base::Int)
        sql = QStringLiteral("tsql_int32(%1)").arg(sql);
    // tinyint and smallint give int; text gives float.
    const SqlType type = a.type.base == Base::Int ? SqlType::of(Base::Int) : a.type.isNumber() ? a.type : SqlType::of(Base::Float);
    return result(sql, type);
}

// The first argument is converted to float for every function here. SQUARE, POWER and SIGN have
// SQL of their own, and all other names fall through to tsql_math.
TypedSql floatFunction(FunctionCall &c)
{
    const TypedSql a = c.arg(0);
    const QString x = c.number(a, SqlType::of(Base::Float));
    const QString &n = c.name();
    // The argument's SQL is written twice, in parentheses so that an expression multiplies as a
    // whole. The factor 1.0 makes the product a float even when the operands are integers in
    // SQLite: 3 gives 9.0.
    if (n == QLatin1String("SQUARE"))
        return result(QStringLiteral("((%1) * (%1) * 1.0)").arg(x), SqlType::of(Base::Float));
    if (n == QLatin1String("POWER"))
        return result(QStringLiteral("power(%1, %2)").arg(x, c.number(1, Base::Float)),
                      a.type.isNumber() ? a.type : SqlType::of(Base::Float));
    if (n == QLatin1String("SIGN"))
        return result(QStringLiteral("sign(%1)").arg(x), a.type.isNumber() ? a.type : SqlType::of(Base::Float));
    // The upper-case name goes along as a string and selects the function inside tsql_math. By the
    // rule table only LOG and ATN2 can bring a second argument here.
    QString sql = QStringLiteral("tsql_math('%1', %2").arg(n, x);
    if (c.argc() > 1)
        sql += QStringLiteral(", ") + c.number(1, Base::Float);
    return result(sql + QLatin1Char(')'), SqlType::of(Base::Float));
}

// The sixteen digits are enough to read back as the double nearest to pi.
TypedSql pi(FunctionCall &)
{
    return result(QStringLiteral("3.141592653589793"), SqlType::of(Base::Float));
}

// A row holds the name, the least and greatest number of arguments, the translating function and
// whether it is an aggregate; a row that leaves the flag out is no aggregate. Names must be in
// upper case, because lookups use the upper-case name. The translating functions read their
// arguments without counting them, so the limits here are what keeps c.arg(1) valid.
const FunctionRule kRules[] = {
    {"COUNT", 1, 1, count, true},
    {"COUNT_BIG", 1, 1, count, true},
    {"SUM", 1, 1, sumAvg, true},
    {"AVG", 1, 1, sumAvg, true},
    {"MIN", 1, 1, minMax, true},
    {"MAX", 1, 1, minMax, true},
    {"ISNULL", 2, 2, isNull},
    {"COALESCE", 2, kAny, coalesce},
    {"NULLIF", 2, 2, nullIf},
    {"IIF", 3, 3, iif},
    {"CHOOSE", 2, kAny, choose},
    {"ISNUMERIC", 1, 1, isNumeric},
    {"FORMAT", 2, 3, format},
    {"STR", 1, 3, str},
    {"SCOPE_IDENTITY", 0, 0, scopeIdentity},
    {"DB_NAME", 0, 0, dbName},
    {"ABS", 1, 1, absFloorCeiling},
    {"FLOOR", 1, 1, absFloorCeiling},
    {"CEILING", 1, 1, absFloorCeiling},
    {"ROUND", 2, 3, round},
    {"SIGN", 1, 1, floatFunction},
    {"SQRT", 1, 1, floatFunction},
    {"SQUARE", 1, 1, floatFunction},
    {"POWER", 2, 2, floatFunction},
    {"LOG", 1, 2, floatFunction},
    {"LOG10", 1, 1, floatFunction},
    {"EXP", 1, 1, floatFunction},
    {"SIN", 1, 1, floatFunction},
    {"COS", 1, 1, floatFunction},
    {"TAN", 1, 1, floatFunction},
    {"COT", 1, 1, floatFunction},
    {"ASIN", 1, 1, floatFunction},
    {"ACOS", 1, 1, floatFunction},
    {"ATAN", 1, 1, floatFunction},
    {"ATN2", 2, 2, floatFunction},
    {"PI", 0, 0, pi},
};

const FunctionRule *findRule(const QString &upperName)
{
    // The index is built on the first call and kept. It stores pointers to the rules, so the
    // families' tables must live as long as the program. Should two families share a name, the
    // later one wins, since insert replaces the earlier entry.
    static const QHash<QString, const FunctionRule *> index = [] {
        QHash<QString, const FunctionRule *> h;
        for (const std::span<const FunctionRule> family : {std::span<const FunctionRule>(kRules), textFunctionRules(),
                                                            dateFunctionRules()})
            for (const FunctionRule &r : family)
                h.insert(QLatin1String(r.name), &r);
        return h;
    }();
    return index.value(upperName, nullptr);
}

} // namespace

// An unknown name gives false and no error, so a tree can be searched for aggregates before its
// functions are translated. The name may be in any case.
bool isAggregateFunction(const QString &name)
{
    const FunctionRule *rule = findRule(name.toUpper());
    return rule && rule->aggregate;
}

// The steps run from the name to the argument count, then to aggregate nesting, and only then to
// the rule's own translation, which can rely on all three.
TypedSql Translator::function(const Expr &e, Scope &scope)
{
    const QString name = e.text.toUpper();
    const FunctionRule *rule = findRule(name);
    if (!rule) {
        // The server's functions the engine lacks fail as such, not as unknown names.
        static const QSet<QString> lacking = {
            QStringLiteral("ROW_NUMBER"), QStringLiteral("RANK"), QStringLiteral("DENSE_RANK"), QStringLiteral("NTILE"),
            QStringLiteral("LAG"), QStringLiteral("LEAD"), QStringLiteral("FIRST_VALUE"), QStringLiteral("LAST_VALUE"),
            QStringLiteral("CUME_DIST"), QStringLiteral("PERCENT_RANK"), QStringLiteral("PERCENTILE_CONT"),
            QStringLiteral("PERCENTILE_DISC"),
            QStringLiteral("STRING_ESCAPE"), QStringLiteral("OBJECT_ID"), QStringLiteral("OBJECT_NAME"),
            QStringLiteral("SQL_VARIANT_PROPERTY"), QStringLiteral("NEWID"), QStringLiteral("NEWSEQUENTIALID"),
            QStringLiteral("CHECKSUM"), QStringLiteral("BINARY_CHECKSUM"), QStringLiteral("HASHBYTES"),
            QStringLiteral("COMPRESS"), QStringLiteral("DECOMPRESS"), QStringLiteral("JSON_VALUE"), QStringLiteral("JSON_QUERY"),
            QStringLiteral("JSON_MODIFY"), QStringLiteral("ISJSON"), QStringLiteral("COLLATIONPROPERTY"),
            QStringLiteral("FORMATMESSAGE"), QStringLiteral("PARSENAME"), QStringLiteral("GROUPING"), QStringLiteral("GROUPING_ID"),
        };
        if (lacking.contains(name))
            fail(0, QStringLiteral("The function %1 is not supported by the embedded engine.").arg(name), e.line);
        // The message keeps the name as the query wrote it. The call to fail must not return, as
        // rule is followed without a test below.
        fail(195, QStringLiteral("'%1' is not a recognized built-in function name.").arg(e.text), e.line);
    }
    const int argc = int(e.args.size());
    // Functions without an upper limit have their own error: COALESCE with one argument reports 2
    // to 254. The 254 is only in the message and is not enforced here.
    if (rule->maxArgs == kAny && argc < rule->minArgs)
        fail(189, QStringLiteral("The %1 function requires %2 to 254 arguments.").arg(S(e.text.toLower()), S(rule->minArgs)),
             e.line);
    if (rule->maxArgs != kAny && (argc < rule->minArgs || argc > rule->maxArgs)) {
        // Equal limits give a single number, as 2 for ISNULL; otherwise a range is given, as 2 to
        // 3 for ROUND.
        const QString count = rule->minArgs == rule->maxArgs ? QString::number(rule->minArgs)
                                                             : QStringLiteral("%1 to %2").arg(rule->minArgs).arg(rule->maxArgs);
        fail(174, QStringLiteral("The %1 function requires %2 argument(s).").arg(e.text.toLower(), count), e.line);
    }
    // A depth above 0 means that this call stands inside another aggregate's argument. In
    // SUM(MAX(x)) the SUM passes, and MAX is refused when it is reached at depth 1.
    if (rule->aggregate) {
        for (const ExprPtr &a : e.args)
            if (a && (m_aggregateDepth > 0 || containsSubquery(*a)))
                fail(130, QStringLiteral("Cannot perform an aggregate function on an expression containing an aggregate or "
                                         "a subquery."), e.line);
    }
    // The depth must be raised before the rule translates its arguments, and it is restored even
    // when that fails. Other functions leave it unchanged instead of resetting it, so the MAX in
    // SUM(ABS(MAX(x))) is refused too.
    const QScopedValueRollback<int> aggregate(m_aggregateDepth, m_aggregateDepth + (rule->aggregate ? 1 : 0));
    FunctionCall call(*this, e, scope, name);
    return rule->translate(call);
}

} // namespace data::tsql
