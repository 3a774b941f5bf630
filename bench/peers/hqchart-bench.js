// Times HQChart's formula engine (ScriptIndexConsole, run in node without a chart) on the
// engine's default formulas MACD, KDJ, RSI and BOLL over the bars in a CSV file.
//   node hqchart-bench.js HQCHART_DIR BARS_CSV FORMULA_DIR [RUNS]
'use strict';
const fs = require('fs');
const path = require('path');
const Module = require('module');

const [hqchartDir, barsFile, formulaDir, runsText] = process.argv.slice(2);
const runs = Number(runsText || 10);

// The node build exports only the console; ChartData and HistoryData, which carry bars
// handed in by the caller, are exported here as well. Its network module is never used
// with bars handed in, so a stand-in that refuses is enough.
function loadHqchart() {
  const file = path.join(hqchartDir, 'src/jscommon/umychart.node/umychart.node.js');
  const source = fs.readFileSync(file, 'utf8') +
    '\nmodule.exports.ChartData=ChartData;module.exports.HistoryData=HistoryData;module.exports.JSConsole=JSConsole;\n';
  const load = Module._load;
  Module._load = function (request, ...rest) {
    if (request === 'request') return () => { throw new Error('no network in this benchmark'); };
    return load.call(this, request, ...rest);
  };
  const m = new Module(file, module);
  m.filename = file;
  m.paths = Module._nodeModulePaths(path.dirname(file));
  m._compile(source, file);
  Module._load = load;
  return m.exports;
}

// The formula text and default parameters of one .fml file of the set.
function readFormula(name) {
  for (const group of fs.readdirSync(formulaDir)) {
    for (const file of fs.readdirSync(path.join(formulaDir, group))) {
      const text = fs.readFileSync(path.join(formulaDir, group, file), 'utf8');
      const [header, body] = text.split(/^---$/m);
      if (!new RegExp(`^name: ${name}$`, 'm').test(header)) continue;
      const args = [...header.matchAll(/^param: (\S+) \S+ \S+ (\S+)$/gm)].map((m) => ({ Name: m[1], Value: Number(m[2]) }));
      return { name, script: body.trim(), args };
    }
  }
  throw new Error(`no formula ${name} in ${formulaDir}`);
}

const hq = loadHqchart();
hq.JSConsole.Complier.Log = () => {};
const rows = fs.readFileSync(barsFile, 'utf8').trim().split('\n').slice(1).map((l) => l.split(',').map(Number));
const chartData = new hq.ChartData();
chartData.Period = 0;
chartData.Right = 0;
let previousClose = rows[0][4];
for (const [time, open, high, low, close, volume, amount] of rows) {
  const bar = new hq.HistoryData();
  const day = new Date((time + 8 * 3600) * 1000);
  bar.Date = day.getUTCFullYear() * 10000 + (day.getUTCMonth() + 1) * 100 + day.getUTCDate();
  Object.assign(bar, { Open: open, High: high, Low: low, Close: close, Vol: volume, Amount: amount, YClose: previousClose });
  previousClose = close;
  chartData.Data.push(bar);
}

function run(formula) {
  return new Promise((resolve, reject) => {
    const console_ = new hq.ScriptIndexConsole({
      Name: formula.name, ID: formula.name, Script: formula.script, Args: formula.args,
      ErrorCallback: (error) => reject(error), FinishCallback: (result) => resolve(result),
    });
    console_.ExecuteScript({
      HQDataType: hq.HQ_DATA_TYPE.KLINE_ID, Stock: { Name: 'BENCH', Symbol: '600000.sh' },
      Request: { MaxDataCount: rows.length }, Period: 0, Right: 0, Data: chartData,
    });
  });
}

(async () => {
  const formulas = ['MACD', 'KDJ', 'RSI', 'BOLL'].map(readFormula);
  for (const f of formulas) {
    const result = await run(f);  // a first run, also to check every line came out
    const lines = result.Out.map((o) => o.Name).join(',');
    if (!result.Out.length || result.Out[0].Data.length !== rows.length) throw new Error(`${f.name} gave no full output`);
    console.log(`hqchart ${f.name}: ${lines}`);
  }
  const start = process.hrtime.bigint();
  for (let i = 0; i < runs; ++i) for (const f of formulas) await run(f);
  const ms = Number(process.hrtime.bigint() - start) / 1e6 / runs;
  console.log(`HQChart ScriptIndexConsole, MACD+KDJ+RSI+BOLL over ${rows.length} bars: ${ms.toFixed(1)} ms per evaluation of the four (${runs} runs)`);
})().catch((e) => { console.error('hqchart-bench:', e); process.exit(1); });
