// The page's import rule as ESLint runs it with this project's own
// configuration, on small sources placed in the folders they would live in.
import { describe, expect, it } from "vitest";
import { ESLint } from "eslint";

/** The ui/ folder, with its slash: this file stands in its src/. */
const uiDir = decodeURIComponent(import.meta.url.replace(/^file:\/\//, "")).replace(/src\/[^/]+$/, "");

const eslint = new ESLint({ cwd: uiDir });

async function ruleMessages(file: string, source: string): Promise<string[]> {
  const [result] = await eslint.lintText(source, { filePath: `${uiDir}src/${file}` });
  return result.messages.map((m) => m.ruleId ?? m.message);
}

describe("the import rule", () => {
  it.each([
    // file, source, rules broken
    ["features/vitals/Probe.tsx", 'import { MembersPage } from "../members/MembersPage";\nexport { MembersPage };\n', ["kinfolio/layers"]],
    ["features/vitals/Probe.tsx", 'export { RecordsPage } from "../../features/records/RecordsPage";\n', ["kinfolio/layers"]],
    ["features/vitals/Probe.tsx", 'export * from "../settings/SettingsPage";\n', ["kinfolio/layers"]],
    ["features/vitals/Probe.tsx", 'export const load = () => import("../dashboard/Dashboard");\n', ["kinfolio/layers"]],
    ["lib/Probe.ts", 'export { recordsPageSize } from "../features/records/RecordsPage";\n', ["kinfolio/layers"]],
    ["components/Probe.tsx", 'export { pages } from "../app/pages";\n', ["kinfolio/layers"]],
    ["features/vitals/Probe.tsx", 'export { VitalRow } from "./VitalRow";\n', []],
    ["features/vitals/Probe.tsx", 'export { ActionRow } from "../../components/ActionRow";\nexport { newId } from "../../lib/values";\n', []],
    ["app/Probe.tsx", 'export { VitalsPage } from "../features/vitals/VitalsPage";\n', []],
  ])("%s: %s breaks %j", async (file, source, rules) => {
    expect(await ruleMessages(file, source)).toEqual(rules);
  }, 30_000);
});
