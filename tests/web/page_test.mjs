// The page in headless Chromium: node page_test.mjs SITE SHOTS
// Serves the folder SITE on 127.0.0.1, drives the window by the places of its
// controls (which the page publishes as Module.narabioState) at device scale
// 1 and 2, and saves screenshots to the folder SHOTS.
import { createServer } from "node:http";
import { mkdir, readFile } from "node:fs/promises";
import { extname, join, resolve } from "node:path";
import { chromium } from "playwright-core";

const [site, shots] = process.argv.slice(2).map((p) => resolve(p));
if (!site || !shots) {
  console.error("usage: node page_test.mjs SITE SHOTS");
  process.exit(2);
}
await mkdir(shots, { recursive: true });

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
  ".txt": "text/plain; charset=utf-8",
};
const server = createServer(async (req, res) => {
  const path = new URL(req.url, "http://127.0.0.1").pathname;
  try {
    const body = await readFile(join(site, path === "/" ? "index.html" : path));
    res.writeHead(200, { "Content-Type": types[extname(path || ".html")] ?? "text/html" });
    res.end(body);
  } catch {
    res.writeHead(404).end();
  }
});
await new Promise((done) => server.listen(0, "127.0.0.1", done));
const origin = `http://127.0.0.1:${server.address().port}`;

const browser = await chromium.launch({
  executablePath: process.env.NARABIO_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--no-sandbox"],
});

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures++;
}

async function run(scale) {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 800 },
    deviceScaleFactor: scale,
    permissions: ["clipboard-read", "clipboard-write"],
  });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => {
    if (m.type() === "error") errors.push(m.text());
  });

  const started = Date.now();
  await page.goto(origin + "/");
  await page.waitForFunction(() => window.narabioShown && window.Module?.narabioState, null, {
    timeout: 60000,
  });
  console.log(`     scale ${scale}: window shown after ${Date.now() - started} ms`);
  const state = () => page.evaluate(() => window.Module.narabioState);
  const until = (test, what, timeout = 30000) =>
    page
      .waitForFunction(test, null, { timeout, polling: 50 })
      .then(() => true)
      .catch(() => (check(false, `${what} (timed out)`), false));
  const click = async (name) => {
    const r = (await state()).controls[name];
    if (!r) throw new Error(`no control ${name}`);
    await page.mouse.click(r[0] + r[2] / 2, r[1] + r[3] / 2);
  };
  const clickButton = async (text) => {
    const r = (await state()).message.buttons[text];
    await page.mouse.click(r[0] + r[2] / 2, r[1] + r[3] / 2);
  };
  const idle = () => until(() => !window.Module.narabioState.running && !window.Module.narabioState.message, "idle");
  const message = (what) => until(() => window.Module.narabioState.message, what);
  const historyLength = async () => (await state()).history.length;
  const shot = (name) => page.screenshot({ path: join(shots, `${name}@${scale}x.png`) });
  const typeSource = async (text) => {
    await click("Edit1");
    await page.keyboard.press("Control+A");
    await page.keyboard.type(text);
  };

  await page.waitForTimeout(300);
  await shot("start");

  // The six necklaces... of ABCD: permutations, circular, single-ised, copied.
  await typeSource("ABCD");
  await click("sbNo4");
  for (const name of ["sbPM", "sbCir", "sbOne"]) {
    await click(name);
    await idle();
  }
  const history = (await state()).history;
  check(history.length === 3 && /\s6$/.test(history[2]), `three steps, 6 entries left: ${JSON.stringify(history)}`);
  await click("SBCopyAll");
  await idle();
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  const lines = copied.split("\r\n");
  check(
    lines.length === 7 && lines[6] === "" && lines.slice(0, 6).every((l) => /^[A-D]{4}-$/.test(l)),
    `the clipboard holds the 6 entries, CR LF: ${JSON.stringify(copied)}`,
  );
  await shot("list");

  // A long step: F1 answered OK leaves the list; answered Cancel the step ends.
  await click("SBinit");
  await idle();
  await typeSource("ABCDEFGHIJ");
  await click("sbNo7");
  await click("sbPM2");
  await idle();
  const before = await historyLength();
  check(before === 1, "10^7 entries made");
  await click("sbCir");
  await page.keyboard.press("F1");
  if (await message("the F1 question")) {
    const m = (await state()).message;
    check(m.text === "中断します", `the question: ${m.text}`);
    await shot("question");
    await clickButton("OK");
  }
  await idle();
  check((await historyLength()) === before, "OK: the list stays as it was");
  await click("sbCir");
  await page.keyboard.press("F1");
  if (await message("the F1 question again")) await page.keyboard.press("Escape");
  await idle();
  check((await historyLength()) === before + 1, "Cancel: the step ran to its end");

  // 10^10 entries do not fit: the warning, and the page lives on.
  await click("SBinit");
  await idle();
  await typeSource("ABCDEFGHIJ");
  await click("sbNo10");
  await click("sbPM2");
  if (await message("the memory warning")) {
    const m = (await state()).message;
    check(m.text.startsWith("メモリーが足りないため"), `the warning: ${m.text}`);
    await shot("warning");
    await clickButton("OK");
  }
  await idle();
  await click("sbNo3");
  await click("sbPM");
  await idle();
  check((await historyLength()) === 1, "after the warning the page still works");

  check(errors.length === 0, `no errors on the page ${errors.length ? JSON.stringify(errors) : ""}`);
  await context.close();
}

try {
  await run(1);
  await run(2);
} finally {
  await browser.close();
  server.close();
}
console.log(failures ? `${failures} checks failed` : "all checks passed");
process.exit(failures ? 1 : 0);
