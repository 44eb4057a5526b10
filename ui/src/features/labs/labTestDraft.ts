// A test the family adds to the lab catalogue as its dialog edits it: other
// units as "1 <unit> = <factor> <canonical unit>", numbers as typed.
import { normalizedText, OTHER_GROUP, plainNumber } from "../../lib/labs";
import type { AddedLabTest } from "../../types";

export interface OtherUnitDraft {
  unit: string;
  /** How many of the canonical unit one of this unit is, as typed ("7.397"). */
  factor: string;
}

export interface LabTestDraft {
  name: string;
  abbreviation: string;
  group_name: string;
  unit: string;
  range_text: string;
  units: OtherUnitDraft[];
}

/** A new test, maybe named and measured as a panel's row already is. */
export function blankTestDraft(prefill: Partial<LabTestDraft> = {}): LabTestDraft {
  return { name: "", abbreviation: "", group_name: OTHER_GROUP, unit: "", range_text: "", units: [], ...prefill };
}

/** A stored test as the dialog edits it. */
export function draftOfTest(test: AddedLabTest): LabTestDraft {
  return {
    name: test.name,
    abbreviation: test.abbreviation,
    group_name: test.group_name,
    unit: test.unit,
    range_text: test.range_text,
    units: test.units.map((u) => ({
      unit: u.unit,
      factor: u.amount != null && u.canonical_amount != null ? String(u.canonical_amount / u.amount) : "",
    })),
  };
}

/** What must be mended before saving, by field ("units" for the other units); the core checks the rest. */
export function testDraftProblems(draft: LabTestDraft): Partial<Record<"name" | "unit" | "units", string>> {
  const problems: Partial<Record<"name" | "unit" | "units", string>> = {};
  if (draft.name.trim() === "") problems.name = "请填写项目名称";
  if (draft.units.length > 0 && draft.unit.trim() === "") problems.unit = "填写其他单位前请先填写标准单位";
  const bad = draft.units.find((u) => u.unit.trim() === "" || !((plainNumber(u.factor) ?? 0) > 0));
  if (bad) problems.units = "每个其他单位须有名称和大于 0 的换算数";
  return problems;
}

/**
 * The reason of the core's refusal of a test without the command's and the
 * argument's names before it ("命令 add_lab_test 的参数 test 有误: 名称…" reads
 * "名称…"); any other text as it is.
 */
export function refusalReason(text: string): string {
  return text.replace(/^命令 \S+ 的参数 \S+ 有误: /, "");
}

/**
 * The test to send: texts trimmed (the abbreviation and the range in ASCII
 * forms, as an input method's full-width "ＨＣＹ" is matched nowhere), each
 * other unit as 1 unit = factor canonical units.
 */
export function testToSave(draft: LabTestDraft, stored: Pick<AddedLabTest, "id" | "created_at" | "updated_at">): AddedLabTest {
  return {
    ...stored,
    name: draft.name.trim(),
    abbreviation: normalizedText(draft.abbreviation),
    group_name: draft.group_name,
    unit: draft.unit.trim(),
    range_text: normalizedText(draft.range_text),
    units: draft.units.map((u) => ({ unit: u.unit.trim(), amount: 1, canonical_amount: plainNumber(u.factor) })),
  };
}
