// Runs a few batches through tedious against the TDS test server and prints
// what came back, one line a column list, row, count or error.
// Environment: TDS_PORT, TDS_SLOW_PORT (a server that delays each reply),
// TDS_USER, TDS_PASSWORD, TDS_DATABASE.
'use strict';
const { Connection, Request } = require('tedious');

function connect(port, requestTimeout) {
  return new Promise((resolve, reject) => {
    const c = new Connection({
      server: '127.0.0.1',
      authentication: { type: 'default',
                        options: { userName: process.env.TDS_USER, password: process.env.TDS_PASSWORD } },
      options: { port: Number(port), database: process.env.TDS_DATABASE, encrypt: false,
                 trustServerCertificate: true, connectTimeout: 10000, requestTimeout },
    });
    c.on('connect', (err) => (err ? reject(err) : resolve(c)));
    c.connect();
  });
}

function batch(conn, sql, timeout) {
  return new Promise((resolve) => {
    const out = [];
    const req = new Request(sql, (err, rowCount) => {
      if (err) out.push(err.code === 'ETIMEOUT' ? 'timeout' : `error ${err.number}: ${err.message}`);
      else out.push(`rows: ${rowCount}`);
      resolve(out);
    });
    if (timeout) req.setTimeout(timeout);
    req.on('columnMetadata', (cols) =>
      out.push('columns: ' + cols.map((c) => `${c.colName}:${c.type.name}`).join(' ')));
    req.on('row', (cols) =>
      out.push(cols.map((c) => (c.value === null ? 'NULL' : String(c.value))).join('|')));
    conn.execSqlBatch(req);
  });
}

(async () => {
  const lines = [];
  const fast = await connect(process.env.TDS_PORT, 10000);
  for (const sql of ['sample', 'use Vostra ; rows 2', 'boom', 'rows 5000'])
    lines.push(`> ${sql}`, ...(await batch(fast, sql)).filter((l, i, a) => a.length < 20 || i < 2 || i === a.length - 1));
  fast.close();

  const slow = await connect(process.env.TDS_SLOW_PORT, 1000);
  lines.push('> slow rows 1', ...(await batch(slow, 'rows 1')));
  lines.push('> again rows 1', ...(await batch(slow, 'rows 1', 10000)));
  slow.close();
  console.log(lines.join('\n'));
})().catch((e) => {
  console.log(`failed: ${e.code || ''} ${e.message}`);
  process.exit(1);
});
