// The page's style sheet, written into the page itself.
#pragma once

namespace qrvl::classoverview {

// Every rule here reads its sizes from the custom properties in :root. The sticky top bar is --bar
// high, and both the scroll padding and the sticky table headers use that value, so headers stop
// just below the bar. Headers in table.grid use top:0 instead, because they stick inside the
// .scroll box, which scrolls on its own. The grid's corner cell has z-index 3, so it stays above
// both the sticky row headers and the column headers. Classes r0 to r5 shade cells from the gap
// colour up to the accent. For print, --bar becomes 0px, sticky cells and scroll limits are
// dropped, and #grid, #rehearsal and #details each start a new page.
inline constexpr const char kPageStyle[] = R"CSS(
:root{--ink:#1f2933;--muted:#616e7c;--line:#e4e7eb;--paper:#ffffff;--ground:#f5f7fa;--accent:#2f6fb5;
--bar:52px;--warn:#b44d12;--warnbg:#fff4e5;--gap:#fdecec}
*{box-sizing:border-box}
html{scroll-padding-top:calc(var(--bar) + 8px)}
body{margin:0;font:14px/1.45 "Segoe UI",system-ui,-apple-system,"DejaVu Sans",Arial,sans-serif;color:var(--ink);background:var(--ground)}
.top{position:sticky;top:0;z-index:5;height:var(--bar);display:flex;align-items:center;gap:24px;padding:0 28px;
background:#23364d;color:#fff;box-shadow:0 1px 4px rgba(0,0,0,.25)}
.top h1{font-size:19px;margin:0;font-weight:600;letter-spacing:.2px}
.top .made{color:#b8c7d9;font-size:12.5px}
.top nav{margin-left:auto;display:flex;gap:4px;flex-wrap:wrap}
.top nav a{color:#dbe7f3;text-decoration:none;padding:5px 10px;border-radius:6px;font-size:13px}
.top nav a:hover,.top nav a:focus{background:#34506f;color:#fff;outline:none}
.top nav a.warn{background:#8a3b12;color:#fff}
main{max-width:1400px;margin:0 auto;padding:20px 28px 48px}
h2{font-size:17px;margin:30px 0 4px;font-weight:600}
h2 small,.note{color:var(--muted);font-weight:400;font-size:13px}
.note{margin:2px 0 10px}
.cards{display:grid;grid-template-columns:repeat(auto-fit,minmax(150px,1fr));gap:12px;margin:4px 0 8px}
.card{background:var(--paper);border:1px solid var(--line);border-radius:10px;padding:12px 16px}
.card b{display:block;font-size:26px;font-weight:600;line-height:1.2}
.card span{color:var(--muted);font-size:12.5px}
.card.bad{background:var(--warnbg);border-color:#f3c89b}.card.bad b{color:var(--warn)}
.alert{background:var(--warnbg);border:1px solid #f3c89b;color:#6b2f0a;border-radius:8px;padding:9px 14px;margin:12px 0}
.alert a{color:inherit;font-weight:600}
table{border-collapse:separate;border-spacing:0;background:var(--paper);border:1px solid var(--line);border-radius:8px}
th,td{padding:6px 10px;text-align:left;vertical-align:top;border-bottom:1px solid var(--line)}
tbody tr:last-child td,tbody tr:last-child th{border-bottom:0}
thead th{position:sticky;top:var(--bar);z-index:2;background:#eef2f6;font-size:12px;font-weight:600;color:#3e4c59;
text-transform:uppercase;letter-spacing:.3px;white-space:nowrap}
table.wide{width:100%}
td.num,th.num{text-align:right;font-variant-numeric:tabular-nums}
.key2{display:block;color:var(--muted);font-size:12.5px}
.file{color:var(--muted);font-size:12.5px;word-break:break-all}
.done{display:inline-block;width:70px;height:7px;border-radius:4px;background:#e4e7eb;margin-left:8px;vertical-align:middle;overflow:hidden}
.done i{display:block;height:100%;background:var(--accent)}
.scroll{overflow:auto;max-height:78vh;width:fit-content;max-width:100%;border-radius:8px;border:1px solid var(--line);background:var(--paper)}
.scroll table{border:0;border-radius:0}
table.grid thead th{top:0;text-transform:none;letter-spacing:0;vertical-align:bottom;font-size:12.5px;color:#323f4b}
table.grid th.ex{padding:8px 4px;min-width:48px;max-width:48px;height:150px}
table.grid th.ex div{writing-mode:vertical-rl;transform:rotate(180deg);white-space:nowrap;overflow:hidden;
text-overflow:ellipsis;max-height:140px;margin:0 auto}
table.grid tbody th,table.grid thead th.corner{position:sticky;left:0;background:var(--paper);z-index:1;min-width:180px;
border-right:1px solid var(--line);font-weight:500;white-space:nowrap}
table.grid thead th.corner{z-index:3;background:#eef2f6}
table.grid td{text-align:center;padding:0;min-width:48px;height:32px;vertical-align:middle;font-weight:600;
border-left:1px solid #fff;font-variant-numeric:tabular-nums}
table.grid tfoot td,table.grid tfoot th{position:static;background:#f5f7fa;color:var(--muted);font-weight:500;font-size:12px;
border-top:1px solid var(--line);border-bottom:0}
td.r0{background:var(--gap);color:#e0a3a3;font-weight:400}
td.r1{background:#e3eefa}td.r2{background:#c3daf3}td.r3{background:#93bde8}
td.r4{background:#5b97d6;color:#fff}td.r5{background:#2f6fb5;color:#fff}
.legend{display:flex;gap:14px;align-items:center;color:var(--muted);font-size:12.5px;margin:8px 0 0;flex-wrap:wrap}
.legend span{display:inline-flex;align-items:center;gap:5px}
.legend i{display:inline-block;width:16px;height:16px;border-radius:3px;border:1px solid rgba(0,0,0,.06)}
.chart{background:var(--paper);border:1px solid var(--line);border-radius:8px;padding:10px 14px;width:fit-content;max-width:100%}
.chart svg{display:block;max-width:100%;height:auto}
.learner{background:var(--paper);border:1px solid var(--line);border-radius:8px;padding:12px 16px;margin:12px 0}
.learner h3{margin:0;font-size:15px}
.learner .meta{color:var(--muted);font-size:12.5px;margin:2px 0 8px}
.learner table{border:0;width:100%;table-layout:fixed}
.c-ex{width:24%}.c-res{width:15%}.c-date{width:17%}.c-size{width:10%}
.learner td{overflow-wrap:anywhere}
.learner thead th{top:var(--bar)}
.dots{letter-spacing:2px;color:var(--accent);white-space:nowrap}
.dots s{text-decoration:none;color:#cbd2d9}
.line{font-family:"DejaVu Sans Mono",Consolas,monospace;font-size:12.5px;word-break:break-word}
.none{color:var(--muted);font-style:italic}
.chips{margin:8px 0 0;display:flex;flex-wrap:wrap;gap:5px}
.chips span{background:#eef2f6;border-radius:12px;padding:1px 9px;font-size:12.5px}
.badge{display:inline-block;border-radius:10px;padding:1px 9px;font-size:12px;font-weight:600;white-space:nowrap;
background:#fde8d8;color:#8a3b12}
.badge.same{background:#e8eef6;color:#2f4f73}
.empty{background:var(--paper);border:1px dashed #cbd2d9;border-radius:8px;padding:16px;color:var(--muted)}
@media print{
@page{size:A4;margin:12mm 10mm}
:root{--bar:0px}
body{background:#fff;font-size:9pt;-webkit-print-color-adjust:exact;print-color-adjust:exact}
.top{position:static;height:auto;padding:0 0 6px;background:#fff;color:#000;box-shadow:none;border-bottom:2px solid #23364d}
.top .made{color:#444}.top nav{display:none}
main{max-width:none;padding:0}
thead th{position:static}
table.grid tbody th,table.grid thead th.corner{position:static}
.scroll{max-height:none;overflow:visible;border:0}
tr,.learner,.card,.chart{break-inside:avoid}
h2{break-after:avoid}
#grid,#rehearsal,#details{break-before:page}
.card b{font-size:16pt}
.cards{grid-template-columns:repeat(6,1fr);gap:6px}.card{padding:6px 9px}
th,td{padding:3px 6px}
table.learners td{white-space:nowrap}
table.learners .file{word-break:normal}
}
)CSS";

}  // namespace qrvl::classoverview
