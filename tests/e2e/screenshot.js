// Starts the window (fresh HOME), waits until the page has drawn itself,
// saves a screenshot as test-artifacts/mendora-window.png, prints its path,
// then closes the window and checks that the app ended with status 0.
// Used by scripts/run on a machine without a display (inside ./headless).
import { screenshot } from "./lib/page.js";
import { startApp } from "./lib/session.js";

const app = await startApp({ ready: `const root = document.getElementById("root"); return !!root && root.hasChildNodes();` });
let status = null;
try {
  const file = await screenshot(app.driver, "mendora-window");
  console.log(`screenshot of the window: ${file}`);
  await app.driver.executeScript("setTimeout(() => window.close(), 0);");
  status = await app.exited();
} finally {
  await app.close();
}
console.log(`the window was closed; the app exited with status ${status}`);
process.exitCode = status === 0 ? 0 : 1;
