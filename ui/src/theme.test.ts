/// <reference types="node" />
import { readFileSync, readdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import path from "node:path";
import { describe, expect, it } from "vitest";

// Read as files: the test environment hands style sheets to components, not their text.
const sourceDir = path.dirname(fileURLToPath(import.meta.url));
const css = readFileSync(path.join(sourceDir, "styles.css"), "utf8");
const modules: Record<string, string> = Object.fromEntries(
  readdirSync(sourceDir, { recursive: true, encoding: "utf8" })
    .filter((file) => file.endsWith(".module.css"))
    .map((file) => [file, readFileSync(path.join(sourceDir, file), "utf8")]),
);

/** The colour variables of one theme block: light is the first :root, dark the one under the dark preference. */
function themeColours(theme: "light" | "dark"): Record<string, string> {
  const dark = css.indexOf("@media (prefers-color-scheme: dark)");
  const block = theme === "light" ? css.slice(0, dark) : css.slice(dark, css.indexOf("\n}\n", dark));
  const colours: Record<string, string> = {};
  for (const [, name, value] of block.matchAll(/--([a-z-]+):\s*(#[0-9a-f]{6})\s*;/g)) colours[name] = value;
  return colours;
}

function luminance(hex: string): number {
  const channel = (offset: number) => {
    const value = Number.parseInt(hex.slice(offset, offset + 2), 16) / 255;
    return value <= 0.03928 ? value / 12.92 : ((value + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5);
}

/** The WCAG contrast ratio of two colours. */
function contrast(a: string, b: string): number {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

// Text colour, background it is drawn on: every pair the page uses for text.
const textPairs: [string, string][] = [
  ["text-primary", "bg-primary"],
  ["text-primary", "bg-secondary"],
  ["text-primary", "bg-tertiary"],
  ["text-primary", "info-bg"],
  ["text-secondary", "bg-primary"],
  ["text-secondary", "bg-secondary"],
  ["text-tertiary", "bg-secondary"],
  ["accent", "bg-primary"],
  ["accent", "bg-secondary"],
  ["on-accent", "accent"],
  ["on-accent", "accent-hover"],
  ["danger", "bg-primary"],
  ["danger", "bg-secondary"],
  ["on-danger", "danger-strong"],
  ["type-checkup", "type-checkup-bg"],
  ["type-allergy", "type-allergy-bg"],
  ["type-medication", "type-medication-bg"],
  ["type-vaccine", "type-vaccine-bg"],
  ["type-other", "type-other-bg"],
];

describe.each(["light", "dark"] as const)("the %s theme", (theme) => {
  const colours = themeColours(theme);

  it.each(textPairs)("draws --%s on --%s at 4.5:1 or more", (text, background) => {
    expect(colours[text], `--${text}`).toMatch(/^#/);
    expect(colours[background], `--${background}`).toMatch(/^#/);
    expect(contrast(colours[text], colours[background])).toBeGreaterThanOrEqual(4.5);
  });
});

describe("the style sheet", () => {
  it("lets native controls follow the theme and sizes no text under 12 px", () => {
    expect(css).toMatch(/:root\s*\{\s*color-scheme:\s*light;/);
    expect(css).toMatch(/color-scheme:\s*dark;/);
    const sizes = [css, ...Object.values(modules)].flatMap((text) =>
      [...text.matchAll(/font-size:\s*(\d+)px/g)].map((match) => Number(match[1])),
    );
    expect(sizes.length).toBeGreaterThan(20);
    expect(Math.min(...sizes)).toBeGreaterThanOrEqual(12);
  });

  it("holds every colour of the components: no colour literal in a module", () => {
    expect(Object.keys(modules).length).toBeGreaterThan(10);
    for (const [file, text] of Object.entries(modules)) {
      expect(text.match(/#[0-9a-fA-F]{3,8}\b|rgba?\(/g), file).toBeNull();
    }
  });
});
