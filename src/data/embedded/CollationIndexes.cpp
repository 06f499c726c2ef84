#include "CollationIndexes.h"

#include "tsql/Runtime.h"

#include <QHash>
#include <QStringList>
#include <sqlite3.h>

#include <vector>

namespace data {

namespace {

QString quoted(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// Rows of a query as text, or none when it fails.
std::vector<QStringList> rows(sqlite3 *db, const QString &sql)
{
    std::vector<QStringList> out;
    sqlite3_stmt *st = nullptr;
    const QByteArray u8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, u8.constData(), int(u8.size()), &st, nullptr) != SQLITE_OK)
        return out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
        out.push_back(row);
    }
    sqlite3_finalize(st);
    return out;
}

bool isTextType(const QString &declared)
{
    const QString t = declared.toUpper();
    return t.isEmpty() || t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT"))
           || t.contains(QLatin1String("CLOB"));
}

} // namespace

void ensureCollationIndexes(sqlite3 *db, const QString &schema)
{
    const QString s = quoted(schema);
    const QString prefix = QStringLiteral("tsql_ci_");
    const auto indexes = rows(db, QStringLiteral("SELECT name, tbl_name FROM %1.sqlite_master WHERE type = 'index' "
                                                 "AND sql IS NOT NULL AND name NOT LIKE 'tsql\\_ci\\_%' ESCAPE '\\'")
                                      .arg(s));
    QStringList statements;
    for (const QStringList &index : indexes) {
        const QString twin = prefix + index[0];
        if (!rows(db, QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE name = '%2'")
                          .arg(s, QString(twin).replace(QLatin1Char('\''), QStringLiteral("''"))))
                 .empty())
            continue;
        QHash<QString, QString> declared;
        QStringList tableColumns;
        for (const QStringList &col : rows(db, QStringLiteral("PRAGMA %1.table_info(%2)").arg(s, quoted(index[1])))) {
            declared.insert(col[1].toUpper(), col[2]);
            tableColumns << col[1];
        }
        QStringList keys;
        QStringList keyNames;
        bool anyText = false;
        bool plain = true;
        // index_xinfo: seqno, cid, name, desc, coll, key
        for (const QStringList &col : rows(db, QStringLiteral("PRAGMA %1.index_xinfo(%2)").arg(s, quoted(index[0])))) {
            if (col[5] != QLatin1String("1"))
                continue;
            if (col[1].toInt() < 0) { // an expression index: leave it alone
                plain = false;
                break;
            }
            keyNames << col[2];
            const bool text = isTextType(declared.value(col[2].toUpper()));
            anyText = anyText || text;
            keys << quoted(col[2]) + (text ? QStringLiteral(" COLLATE ") + QLatin1String(tsql::kCollation) : QString())
                        + (col[3] == QLatin1String("1") ? QStringLiteral(" DESC") : QString());
        }
        // The twin carries one more column than the original, so that another
        // tool's planner, which cannot open it without the collation, never
        // prefers it for a plain scan such as count(*).
        QString extra;
        for (const QString &c : tableColumns)
            if (!keyNames.contains(c, Qt::CaseInsensitive)) {
                extra = quoted(c);
                break;
            }
        if (plain && anyText && !keys.isEmpty() && !extra.isEmpty())
            statements << QStringLiteral("CREATE INDEX IF NOT EXISTS %1.%2 ON %3 (%4, %5)")
                              .arg(s, quoted(twin), quoted(index[1]), keys.join(QStringLiteral(", ")), extra);
    }
    if (statements.isEmpty())
        return;
    if (sqlite3_exec(db, "SAVEPOINT tsql_ci_indexes", nullptr, nullptr, nullptr) != SQLITE_OK)
        return;
    bool ok = true;
    for (const QString &sql : statements)
        ok = ok && sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_exec(db, ok ? "RELEASE tsql_ci_indexes" : "ROLLBACK TO tsql_ci_indexes; RELEASE tsql_ci_indexes",
                 nullptr, nullptr, nullptr);
}

} // namespace data
