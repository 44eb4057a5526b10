// Pictures the page shows: waiting until one has loaded, and reading its
// pixels back through a canvas.
import { By } from "selenium-webdriver";

import { waitFor } from "./processes.js";
import { uiTimeoutMs } from "./ui.js";

// An image once it has loaded.
export async function loadedImage(driver, scope, css) {
  return waitFor(
    async () => {
      const [image] = await scope.findElements(By.css(css));
      if (!image) return undefined;
      const loaded = await driver.executeScript("return arguments[0].complete && arguments[0].naturalWidth > 0;", image);
      return loaded ? image : undefined;
    },
    { timeoutMs: uiTimeoutMs, what: `image ${css} to load` },
  );
}

// The share of dark pixels in a box of an image shown on the page (fractions of its size),
// read back through a canvas from the pixels the page was given.
export function darkShare(driver, image, box) {
  return driver.executeScript(
    `const [img, box] = arguments;
     const canvas = document.createElement("canvas");
     canvas.width = img.naturalWidth;
     canvas.height = img.naturalHeight;
     const context = canvas.getContext("2d");
     context.drawImage(img, 0, 0);
     const x = Math.floor(box.x * canvas.width), y = Math.floor(box.y * canvas.height);
     const w = Math.max(1, Math.floor(box.w * canvas.width)), h = Math.max(1, Math.floor(box.h * canvas.height));
     const data = context.getImageData(x, y, w, h).data;
     let dark = 0;
     for (let i = 0; i < data.length; i += 4) if (data[i] + data[i + 1] + data[i + 2] < 150) dark += 1;
     return dark / (data.length / 4);`,
    image,
    box,
  );
}
