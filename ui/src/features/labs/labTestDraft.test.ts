// The test the family's own-test dialog sends, from what was typed.
import { describe, expect, it } from "vitest";
import { blankTestDraft, testToSave } from "./labTestDraft";

const stored = { id: "t1", created_at: "2025-03-08T08:00:00.000Z", updated_at: "2025-03-08T08:00:00.000Z" };

describe("the family's own test as sent", () => {
  it.each([
    ["HCY", "HCY"],
    ["ＨＣＹ", "HCY"],
    [" ｈｓ－ＣＲＰ ", "hs-CRP"],
    ["Ｌｐ（ａ）", "Lp(a)"],
    ["　β２－ＭＧ　", "β2-MG"],
    ["", ""],
  ])("the abbreviation typed as %j is sent as %j", (typed, sent) => {
    expect(testToSave(blankTestDraft({ name: "同型半胱氨酸", abbreviation: typed }), stored).abbreviation).toBe(sent);
  });

  it("keeps the name as typed but trimmed, and the range in ASCII forms", () => {
    const sent = testToSave(blankTestDraft({ name: " 脂蛋白（a） ", unit: " mg/L ", range_text: "０～３００" }), stored);
    expect(sent).toMatchObject({ name: "脂蛋白（a）", unit: "mg/L", range_text: "0-300", id: "t1" });
  });
});
