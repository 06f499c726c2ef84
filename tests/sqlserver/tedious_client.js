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
                 trustServerCertificate: true, connectTimeout: 15000, requestTimeout },
    });
    c.on('connect', (err) => (err ? reject(err) : resolve(c)));
    c.connect();
  });
}

// Of a long result only the first and the last row are printed.
function batch(conn, sql, timeout) {
  return new Promise((resolve) => {
    const out = [];
    let rows = 0;
    let last = null;
    const req = new Request(sql, (err, rowCount) => {
      if (last !== null) out.push(last);
      if (err) out.push(err.code === 'ETIMEOUT' ? 'timeout' : `error ${err.number}: ${err.message}`);
      else out.push(`rows: ${rowCount}`);
      resolve(out);
    });
    if (timeout) req.setTimeout(timeout);
    req.on('columnMetadata', (cols) => {
      rows = 0;
      out.push('columns: ' + cols.map((c) => `${c.colName}:${c.type.name}`).join(' '));
    });
    req.on('row', (cols) => {
      const line = cols.map((c) => (c.value === null ? 'NULL' : String(c.value))).join('|');
      if (rows++ < 3) out.push(line);
      else last = line;
    });
    req.on('doneInProc', () => { if (last !== null) { out.push('...', last); last = null; } });
    req.on('done', () => { if (last !== null) { out.push('...', last); last = null; } });
    conn.execSqlBatch(req);
  });
}

(async () => {
  const lines = [];
  const fast = await connect(process.env.TDS_PORT, 10000);
  for (const sql of ['SELECT id, name, qty, price, note FROM Item ORDER BY id',
                     'USE Vostra SELECT n, label FROM Big ORDER BY n',
                     'SELECT * FROM Nowhere'])
    lines.push(`> ${sql}`, ...(await batch(fast, sql)));
  fast.close();

  const slow = await connect(process.env.TDS_SLOW_PORT, 1000);
  lines.push('> slow', ...(await batch(slow, 'SELECT COUNT(*) AS c FROM Item')));
  lines.push('> again', ...(await batch(slow, 'SELECT COUNT(*) AS c FROM Item', 10000)));
  slow.close();
  console.log(lines.join('\n'));
})().catch((e) => {
  console.log(`failed: ${e.code || ''} ${e.message}`);
  process.exit(1);
});
