// Built-in text functions: LEN, SUBSTRING, TRIM, REPLACE and the others.
#include "FunctionCall.h"

namespace data::tsql {

using Base = SqlType::Base;

namespace {

// A text result that keeps the collation of the text it came from.
SqlType textLike(const SqlType &from, int length)
{
    // Starts from a fresh text type, so only the unicode flag, collation and label carry over from
    // the source. The caller chooses the length, with -1 meaning max when the result can outgrow
    // its input.
    SqlType t = SqlType::text(from.unicode, length);
    t.collation = from.collation;
    t.label = from.label;
    return t;
}

// REPLACE, CHARINDEX and PATINDEX match under the databases' collation only.
void defaultCollationOnly(FunctionCall &c, std::initializer_list<const TypedSql *> args)
{
    for (const TypedSql *a : args)
        if (a->type.collation != kDefaultCollation)
            c.fail(0, QStringLiteral("%1 under the collation %2 is not supported by the embedded engine.")
                          .arg(c.name(), collationName(a->type.collation)));
}

// Named arrays, because a string literal cannot be a template argument. Each array has its own
// address, which is what the comparison of Fn with kSubstring in textFunction tests.
constexpr char kLeft[] = "tsql_left";
constexpr char kRight[] = "tsql_right";
constexpr char kSubstring[] = "tsql_substring";
constexpr char kUpper[] = "tsql_upper";
constexpr char kLower[] = "tsql_lower";

// fn(text, further arguments as they are), typed as the text argument.
template <const char *Fn>
TypedSql textFunction(FunctionCall &c)
{
    const TypedSql first = c.arg(0);
    // SUBSTRING takes text only; the others convert a number to text.
    if (Fn == kSubstring && (first.type.isNumber() || first.type.isDate()))
        c.fail(8116, QStringLiteral("Argument data type %1 is invalid for argument 1 of substring function.")
                         .arg(typeName(first.type)));
    // Only the first argument is converted to text. Positions and counts go in with the SQL they
    // already have, so LEFT(x, 3) becomes tsql_left(x, 3).
    QStringList a{c.text(first)};
    for (int i = 1; i < c.argc(); ++i)
        a << c.arg(i).sql;
    // The declared length stays that of the first argument as an upper bound: LEFT of an
    // nvarchar(20) value is still typed with length 20, however few characters are asked for.
    return result(QStringLiteral("%1(%2)").arg(QLatin1String(Fn), a.join(QStringLiteral(", "))),
                  textLike(first.type, first.type.length));
}

TypedSql len(FunctionCall &c)
{
    return result(QStringLiteral("tsql_len(%1)").arg(c.text(0)), SqlType::of(Base::Int));
}

TypedSql dataLength(FunctionCall &c)
{
    const TypedSql a = c.arg(0);
    // Text counts its bytes (mode 0 code page, 1 UTF-16); the other types
    // have their size (a negative mode).
    int size = 0;
    // Sizes follow the declared type, not the value: decimal(10,2) has precision 10, takes 9 bytes
    // and so passes mode -9. Text matches no case and leaves size at 0.
    switch (a.type.base) {
    case Base::Int: size = a.type.intBytes; break;
    case Base::BigInt:
    case Base::Float:
    case Base::DateTime: size = 8; break;
    case Base::Date: size = 3; break;
    case Base::SmallDateTime: size = 4; break;
    case Base::Time: size = a.type.scale <= 2 ? 3 : a.type.scale <= 4 ? 4 : 5; break;
    case Base::DateTime2: size = a.type.scale <= 2 ? 6 : a.type.scale <= 4 ? 7 : 8; break;
    case Base::Bit: size = 1; break;
    case Base::Numeric:
        // Has to come before the precision ladder. Money with precision 19 would otherwise count
        // as 9 bytes instead of 8.
        if (a.type.money) {
            size = a.type.precision < 19 ? 4 : 8;
            break;
        }
        size = a.type.precision <= 9 ? 5 : a.type.precision <= 19 ? 9 : a.type.precision <= 28 ? 13 : 17; break;
    default: break;
    }
    // A size is negated so that it cannot be mistaken for the text modes 0 and 1. The argument
    // goes in as its own SQL, without a conversion to text, since the size comes from the original
    // type.
    const int mode = size > 0 ? -size : a.type.unicode ? 1 : 0;
    return result(QStringLiteral("tsql_datalength(%1, %2)").arg(S(a.sql), S(mode)), SqlType::of(Base::Int));
}

// Serves LTRIM, RTRIM and TRIM; the name of the call selects the SQL function. Without a second
// argument a single space is passed, so the generated call has two arguments either way.
TypedSql trim(FunctionCall &c)
{
    const TypedSql a = c.arg(0);
    const QString chars = c.argc() > 1 ? c.text(1) : QStringLiteral("' '");
    return result(QStringLiteral("%1(%2, %3)").arg(c.lowerName(), c.text(a), chars), textLike(a.type, a.type.length));
}

TypedSql replace(FunctionCall &c)
{
    const TypedSql a = c.arg(0);
    const TypedSql find = c.arg(1);
    const TypedSql with = c.arg(2);
    // The replacement text is left out of the check because it takes no part in the matching.
    defaultCollationOnly(c, {&a, &find});
    // Typed as max, since a replacement longer than the text it replaces can make the result
    // longer than the input.
    return result(QStringLiteral("tsql_replace(%1, %2, %3)").arg(c.text(a), c.text(find), c.text(with)), textLike(a.type, -1));
}

TypedSql charIndex(FunctionCall &c)
{
    const TypedSql needle = c.arg(0);
    const TypedSql hay = c.arg(1);
    defaultCollationOnly(c, {&needle, &hay});
    // The optional start position is passed only when it was written, converted to an int first.
    const QString sql = c.argc() == 2 ? QStringLiteral("tsql_charindex(%1, %2)").arg(c.text(needle), c.text(hay))
                                      : QStringLiteral("tsql_charindex(%1, %2, %3)").arg(c.text(needle), c.text(hay), c.number(2, Base::Int));
    return result(sql, SqlType::of(Base::Int));
}

TypedSql patIndex(FunctionCall &c)
{
    const TypedSql pattern = c.arg(0);
    const TypedSql value = c.arg(1);
    defaultCollationOnly(c, {&pattern, &value});
    return result(QStringLiteral("tsql_patindex(%1, %2)").arg(c.text(pattern), c.text(value)), SqlType::of(Base::Int));
}

TypedSql concat(FunctionCall &c)
{
    QStringList parts;
    // One unicode argument is enough to make the whole result unicode.
    bool unicode = false;
    for (int i = 0; i < c.argc(); ++i) {
        const TypedSql x = c.arg(i);
        unicode = unicode || x.type.unicode;
        parts << c.text(x);
    }
    return result(QStringLiteral("tsql_concat(%1)").arg(parts.join(QStringLiteral(", "))), SqlType::text(unicode));
}

TypedSql space(FunctionCall &c)
{
    // Shares tsql_replicate with REPLICATE but passes no limit as a third argument.
    return result(QStringLiteral("tsql_replicate(' ', %1)").arg(c.number(0, Base::Int)), SqlType::text());
}

TypedSql character(FunctionCall &c)
{
    // CHAR and NCHAR differ only in the highest code they accept and in whether the result is
    // unicode.
    const bool wide = c.name() == QLatin1String("NCHAR");
    const QString n = c.number(0, Base::Int);
    // The CASE has no ELSE, so a code out of range gives NULL, and so does a NULL code. CHAR(256)
    // is NULL while NCHAR(256) yields a character. The argument's SQL appears twice in the text,
    // once for the test and once for the value.
    return result(QStringLiteral("(CASE WHEN %1 BETWEEN 0 AND %2 THEN char(%1) END)").arg(n, wide ? QStringLiteral("1114111") : QStringLiteral("255")),
                  SqlType::text(wide, 1));
}

TypedSql codeOf(FunctionCall &c)
{
    // SQLite's unicode() looks at the first character only, however long the text is.
    return result(QStringLiteral("unicode(%1)").arg(c.text(0)), SqlType::of(Base::Int));
}

TypedSql replicate(FunctionCall &c)
{
    const TypedSql a = c.arg(0);
    const QString text = c.text(a);
    const QString count = c.number(1, Base::Int);
    // The isText test matters: a type that is not text takes the capped path below, whatever its
    // length field holds.
    if (a.type.isText() && a.type.length < 0)
        return result(QStringLiteral("tsql_replicate(%1, %2)").arg(text, count), SqlType::text(a.type.unicode));
    // Unless its text is max, the result stops at 8000 bytes (4000
    // characters); building stops once it holds that many in any encoding.
    const int cap = a.type.unicode ? 4000 : 8000;
    // Two limits work together. For nvarchar, cap is 4000: tsql_replicate stops building at 16000,
    // four times as much because a character can take up to four bytes in UTF-8, and tsql_text
    // then cuts to 4000. For varchar the numbers are 32000 and 8000. This keeps a huge count from
    // building a huge string that is cut afterwards.
    return result(QStringLiteral("tsql_text(tsql_replicate(%1, %2, %3), %4, 0, -1, %5)")
                      .arg(text, count, S(4 * cap), S(cap), S(a.type.unicode ? 1 : 0)),
                  SqlType::text(a.type.unicode, cap));
}

TypedSql stuff(FunctionCall &c)
{
    const TypedSql a = c.arg(0);
    // Start and length are converted to bigint here, while the other functions of this table
    // convert their counts to int.
    const QString start = c.number(1, Base::BigInt);
    const QString length = c.number(2, Base::BigInt);
    const TypedSql with = c.arg(3);
    // Typed as max because the inserted text may be longer than the part it replaces.
    return result(QStringLiteral("tsql_stuff(%1, %2, %3, %4)").arg(S(c.text(a)), S(start), S(length), S(c.text(with))),
                  textLike(a.type, -1));
}

TypedSql reverse(FunctionCall &c)
{
    const TypedSql a = c.arg(0);
    return result(QStringLiteral("tsql_reverse(%1)").arg(c.text(a)), textLike(a.type, a.type.length));
}

TypedSql concatWithSeparator(FunctionCall &c)
{
    QStringList parts;
    bool unicode = false;
    for (int i = 0; i < c.argc(); ++i) {
        const TypedSql x = c.arg(i);
        // Differs from CONCAT: a value that is not text, such as a number, also makes the result
        // unicode. Index 0 is the separator and is exempt from that.
        unicode = unicode || x.type.unicode || (i > 0 && !x.type.isText());
        parts << c.text(x);
    }
    return result(QStringLiteral("tsql_concat_ws(%1)").arg(parts.join(QStringLiteral(", "))), SqlType::text(unicode));
}

TypedSql quoteNameFunction(FunctionCall &c)
{
    const QString quote = c.argc() > 1 ? c.text(1) : QStringLiteral("'['");
    // The result is nvarchar(258) whatever the type of the input, so nothing is taken from the
    // argument's own type.
    return result(QStringLiteral("tsql_quotename(%1, %2)").arg(c.text(0), quote), SqlType::text(true, 258));
}

TypedSql translate(FunctionCall &c)
{
    const TypedSql a = c.arg(0);
    // Characters are exchanged one for one, so the input's length still holds for the result.
    return result(QStringLiteral("tsql_translate(%1, %2, %3)").arg(S(c.text(a)), S(c.text(1)), S(c.text(2))),
                  textLike(a.type, a.type.length));
}

// STRING_AGG (value, separator) [WITHIN GROUP (ORDER BY keys)]: the keys
// follow as pairs of value and flags (1 descending, 2 under the collation).
TypedSql stringAgg(FunctionCall &c)
{
    const Expr &e = c.expr();
    // The sort keys are counted among the arguments, which is why the rule's maximum is kAny and
    // the real count is checked here. With ORDER BY a DESC, b there are two keys, so argc must be
    // 4.
    if (c.argc() != 2 + int(e.withinGroup.size()))
        c.fail(174, QStringLiteral("The string_agg function requires 2 argument(s)."));
    const TypedSql value = c.arg(0);
    const TypedSql separator = c.arg(1);
    QStringList parts{c.text(value), c.text(separator)};
    // Values of the non-max types stop at 8000 bytes (error 9829).
    const bool unlimited = value.type.isText() && value.type.length < 0;
    // The byte limit goes third, ahead of the key pairs, with -1 for no limit.
    parts << QString::number(unlimited ? -1 : 8000);
    for (std::size_t k = 0; k < e.withinGroup.size(); ++k) {
        const TypedSql key = c.arg(2 + int(k));
        // Keys keep their own SQL instead of becoming text, so that numbers sort as numbers. A
        // descending text key gets flags 3, an ascending int key 0.
        parts << key.sql << QString::number((e.withinGroup[k] ? 1 : 0) | (collatable(key.type) ? 2 : 0));
    }
    const bool unicode = value.type.unicode || separator.type.unicode || !value.type.isText();
    // Both lengths describe the same 8000 bytes, as an nvarchar character takes two.
    return result(QStringLiteral("tsql_string_agg(%1)").arg(parts.join(QStringLiteral(", "))),
                  SqlType::text(unicode, unlimited ? -1 : (unicode ? 4000 : 8000)));
}

// Each rule gives the name, the fewest and the most arguments, and the function that translates
// the call. The functions read their required arguments without checking argc, so a wrong minimum
// here would let them index past the end.
const FunctionRule kRules[] = {
    {"LEN", 1, 1, len},
    {"DATALENGTH", 1, 1, dataLength},
    {"LEFT", 2, 2, textFunction<kLeft>},
    {"RIGHT", 2, 2, textFunction<kRight>},
    {"SUBSTRING", 3, 3, textFunction<kSubstring>},
    {"UPPER", 1, 1, textFunction<kUpper>},
    {"LOWER", 1, 1, textFunction<kLower>},
    {"LTRIM", 1, 2, trim},
    {"RTRIM", 1, 2, trim},
    {"TRIM", 1, 2, trim},
    {"REPLACE", 3, 3, replace},
    {"CHARINDEX", 2, 3, charIndex},
    {"PATINDEX", 2, 2, patIndex},
    {"CONCAT", 2, kAny, concat},
    {"SPACE", 1, 1, space},
    {"CHAR", 1, 1, character},
    {"NCHAR", 1, 1, character},
    {"ASCII", 1, 1, codeOf},
    {"UNICODE", 1, 1, codeOf},
    {"REPLICATE", 2, 2, replicate},
    {"STUFF", 4, 4, stuff},
    {"REVERSE", 1, 1, reverse},
    {"CONCAT_WS", 3, kAny, concatWithSeparator},
    {"QUOTENAME", 1, 2, quoteNameFunction},
    {"TRANSLATE", 3, 3, translate},
    {"STRING_AGG", 2, kAny, stringAgg, true},
};

} // namespace

std::span<const FunctionRule> textFunctionRules()
{
    // The span refers to a static array and stays valid for the whole run.
    return kRules;
}

// Translates a function used as a table in FROM. It returns the SQL of a subquery and adds that
// subquery's columns to the scope, so names elsewhere in the query can resolve to them.
QString Translator::tableFunction(const TableRef &ref, Scope &scope)
{
    const QString name = ref.name.join(QLatin1Char('.'));
    // The name must be a single part: dbo.STRING_SPLIT is refused with error 208 just like an
    // unknown function.
    if (ref.name.size() != 1 || name.compare(QLatin1String("STRING_SPLIT"), Qt::CaseInsensitive) != 0)
        fail(208, QStringLiteral("Invalid object name '%1'.").arg(name), ref.line);
    const std::size_t argc = ref.arguments.size();
    // Both counts are checked before any argument is indexed.
    if (argc < 2)
        fail(313, QStringLiteral("An insufficient number of arguments were supplied for the procedure or function STRING_SPLIT."),
             ref.line);
    if (argc > 3)
        fail(8144, QStringLiteral("Procedure or function STRING_SPLIT has too many arguments specified."), ref.line);
    // Arguments see the outer query, not the tables beside the function.
    Scope outer;
    outer.parent = scope.parent;
    const TypedSql input = expr(*ref.arguments[0], outer);
    const TypedSql separator = expr(*ref.arguments[1], outer);
    const std::optional<QString> sep = literalText(separator.sql);
    // The declared length rejects a separator type wider than one character. The literal's own
    // size is tested as well, which also catches an empty literal.
    if (separator.type.isText() && (separator.type.length > 1 || (sep && sep->size() != 1)))
        fail(214, QStringLiteral("Procedure expects parameter 'separator' of type 'nchar(1)/nvarchar(1)'."), ref.line);
    bool ordinal = false;
    if (argc == 3) {
        const Expr &o = *ref.arguments[2];
        // Must be a constant because it decides, during translation, whether the table has a
        // second column.
        if (o.kind != Expr::Kind::Integer || (o.text != QLatin1String("0") && o.text != QLatin1String("1")))
            fail(0, QStringLiteral("The third argument of STRING_SPLIT must be the constant 0 or 1."), ref.line);
        ordinal = o.text == QLatin1String("1");
    }
    Scope::Table st;
    // The counter is raised first, so each use gets a new alias and two STRING_SPLIT calls in one
    // query stay apart.
    st.sqlAlias = QStringLiteral("t%1").arg(++m_aliasCounter);
    st.exposed = ref.hasAlias ? ref.alias : QStringLiteral("STRING_SPLIT");
    ColumnMeta value;
    value.name = QStringLiteral("value");
    // A piece is never longer than the input, so the input's length serves as the bound. A unicode
    // separator alone is enough to make the values unicode.
    value.type = SqlType::text(input.type.unicode || separator.type.unicode, input.type.length);
    value.type.collation = input.type.collation;
    value.type.label = SqlType::Label::Implicit;
    // The names c1 and c2 must match the aliases given in the select list built below.
    value.sqlName = quoteName(st.sqlAlias) + QStringLiteral(".\"c1\"");
    st.columns.push_back(value);
    QString columns = QStringLiteral("value AS \"c1\"");
    if (ordinal) {
        ColumnMeta o;
        o.name = QStringLiteral("ordinal");
        o.type = SqlType::of(Base::Int);
        o.sqlName = quoteName(st.sqlAlias) + QStringLiteral(".\"c2\"");
        st.columns.push_back(o);
        columns += QStringLiteral(", ordinal AS \"c2\"");
    }
    // Has to run before the table joins the scope, or it would be found as its own duplicate.
    checkExposedName(scope, st.exposed, ref.line);
    QString sql = QStringLiteral("(SELECT %1 FROM tsql_split(%2, %3)) AS %4")
                            .arg(S(columns), S(asText(input)), S(asText(separator)), S(quoteName(st.sqlAlias)));
    // Comes after the SQL is built, because the move empties st and the SQL needs its alias.
    scope.tables.push_back(std::move(st));
    return sql;
}

} // namespace data::tsql
