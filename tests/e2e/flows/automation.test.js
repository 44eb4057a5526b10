// Only the test executable can be driven by WebDriver; the product binary,
// started the same way, never lets a session take over its window.
import assert from "node:assert/strict";
import { test } from "node:test";

import { productBinary, testBinary } from "../lib/paths.js";
import { startApp } from "../lib/session.js";

test("WebDriver can drive kinfolio-webdriver but not the product binary", async () => {
  const driven = await startApp({ binary: testBinary });
  try {
    assert.equal(await driven.driver.getTitle(), "Mendora");
  } finally {
    await driven.close();
  }
  await assert.rejects(startApp({ binary: productBinary }), /Failed to match capabilities/);
});
