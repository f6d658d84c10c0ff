// The page in headless Chromium: node page_test.mjs SITE SHOTS
// Serves the folder SITE on 127.0.0.1, drives the window by the places of its
// controls (which the page publishes as window.narabioState) at device scale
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

async function run(scale, touch) {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 800 },
    deviceScaleFactor: scale,
    hasTouch: touch,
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
  await page.waitForFunction(() => window.narabioShown && window.narabioState, null, {
    timeout: 60000,
  });
  console.log(`     scale ${scale}: window shown after ${Date.now() - started} ms`);
  const state = () => page.evaluate(() => window.narabioState);
  const until = (test, what, timeout = 30000) =>
    page
      .waitForFunction(test, null, { timeout, polling: 50 })
      .then(() => true)
      .catch(() => (check(false, `${what} (timed out)`), false));
  const place = async (name) => {
    const r = (await state()).controls[name];
    if (!r) throw new Error(`no control ${name}`);
    return [r[0] + r[2] / 2, r[1] + r[3] / 2];
  };
  const click = async (name) => page.mouse.click(...(await place(name)));
  const clickButton = async (text) => {
    const r = (await state()).message.buttons[text];
    await page.mouse.click(r[0] + r[2] / 2, r[1] + r[3] / 2);
  };
  // Until the page has published its state twice more: what a click or key
  // started has then either ended or shows as running.
  const settle = async () => {
    const tick = (await state()).tick;
    await until(`window.narabioState.tick >= ${tick + 2}`, "the page publishes its state");
  };
  const idle = async () => {
    await settle();
    await until(() => !window.narabioState.running && !window.narabioState.message, "idle", 60000);
  };
  const message = (what) => until(() => window.narabioState.message, what);
  // Clicks a command and waits for its end; the milliseconds it took.
  const step = async (name) => {
    const started = Date.now();
    await click(name);
    await idle();
    return Date.now() - started;
  };
  // Clicks a command and presses F1 once it runs.
  const stepWithF1 = async (name) => {
    await click(name);
    await until(() => window.narabioState.running, `${name} runs`);
    await page.keyboard.press("F1");
    return message("the F1 question");
  };
  const historyLength = async () => (await state()).history.length;
  const shot = (name) => page.screenshot({ path: join(shots, `${name}@${scale}x.png`) });
  const typeSource = async (text) => {
    await click("Edit1");
    await page.keyboard.press("Control+A");
    await page.keyboard.type(text);
  };
  const choose = async (source, count) => {
    await step("SBinit");
    await typeSource(source);
    await click(`sbNo${count}`);
    await settle();
  };

  await page.waitForTimeout(300);
  await shot("start");

  // The information box of the logo, answered by its OK.
  await click("Image1");
  if (await message("the about box")) {
    const m = (await state()).message;
    check(m.title === "情報", `the about box: ${m.title}`);
    await clickButton("OK");
  }
  await idle();

  // ABCD, four of them: permutations, circular, single-ised, copied.
  await typeSource("ABCD");
  await click("sbNo4");
  for (const name of ["sbPM", "sbCir", "sbOne"]) await step(name);
  const history = (await state()).history;
  check(history.length === 3 && /\s6$/.test(history[2]), `three steps, 6 entries left: ${JSON.stringify(history)}`);
  await step("SBCopyAll");
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  const lines = copied.split("\r\n");
  check(
    lines.length === 7 && lines[6] === "" && lines.slice(0, 6).every((l) => /^[A-D]{4}-$/.test(l)),
    `the clipboard holds the 6 entries, CR LF: ${JSON.stringify(copied)}`,
  );
  await shot("list");

  // 10 letters, 10 of them: 3,628,800 entries, drawn.
  await choose("ABCDEFGHIJ", 10);
  const times = {};
  for (const name of ["sbPM", "sbCir", "sbOne"]) times[name] = await step(name);
  console.log(`     3,628,800 entries, ms from click to display: ${JSON.stringify(times)}`);
  check((await historyLength()) === 3, "順列, 円順列化 and 単一化 on 3,628,800 entries");

  // 10^7 entries: F1 answered OK leaves the list; answered Cancel the step ends.
  await choose("ABCDEFGHIJ", 7);
  times.sbPM2 = await step("sbPM2");
  const before = await historyLength();
  check(before === 1, `10^7 entries made in ${times.sbPM2} ms`);
  if (await stepWithF1("sbCir")) {
    const m = (await state()).message;
    check(m.text === "中断します", `the question: ${m.text}`);
    await shot("question");
    await clickButton("OK");
  }
  await idle();
  check((await historyLength()) === before, "OK: the list stays as it was");
  if (await stepWithF1("sbCir")) await page.keyboard.press("Escape");
  await idle();
  check((await historyLength()) === before + 1, "Cancel: the step ran to its end");

  // 10^10 entries do not fit 32 bits: the warning, and the page lives on.
  await choose("ABCDEFGHIJ", 10);
  await click("sbPM2");
  if (await message("the warning")) {
    const m = (await state()).message;
    check(m.text.startsWith("順列の個数が多すぎます"), `the warning: ${m.text}`);
    await shot("warning");
    await clickButton("OK");
  }
  await idle();
  // 10^9 entries fit the count but not the heap's 4 GB: the memory warning.
  await click("sbNo9");
  await click("sbPM2");
  if (await message("the memory warning")) {
    const m = (await state()).message;
    check(m.text.startsWith("メモリーが足りないため"), `the memory warning: ${m.text}`);
    await clickButton("OK");
  }
  await idle();
  // By taps where the page has a touch screen.
  const press = touch ? async (name) => page.touchscreen.tap(...(await place(name))) : click;
  await press("sbNo3");
  await settle();
  await press("sbPM");
  await idle();
  check((await historyLength()) === 1, `after the warnings the page still works${touch ? " (by taps)" : ""}`);

  // Leaving the page with a result: the browser's own question.
  let asked = "";
  page.once("dialog", (d) => {
    asked = d.type();
    d.dismiss();
  });
  await page.close({ runBeforeUnload: true });
  await page.waitForTimeout(500);
  check(asked === "beforeunload", `leaving the page asks first (${asked || "no question"})`);

  check(errors.length === 0, `no errors on the page ${errors.length ? JSON.stringify(errors) : ""}`);
  await context.close();
}

try {
  await run(1, false);
  // A tablet's screen: twice the pixels, and taps.
  await run(2, true);
} finally {
  await browser.close();
  server.close();
}
console.log(failures ? `${failures} checks failed` : "all checks passed");
process.exit(failures ? 1 : 0);
