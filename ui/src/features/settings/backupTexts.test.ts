import { describe, expect, it } from "vitest";
import {
  backupFileSizeProblem,
  dueTotalsText,
  isEncryptedBackup,
  labTotalsText,
  MAX_BACKUP_FILE_BYTES,
  restoreResultText,
  sizeText,
} from "./backupTexts";

describe("backup texts", () => {
  it.each([
    // text, read as an encrypted envelope
    ['{"format": "kinfolio-encrypted-backup", "kdf": "argon2id", "ciphertext": "AAAA"}', true],
    ['{"ciphertext": "AAAA", "format":"kinfolio-encrypted-backup"}', true],
    // A plain backup whose notes mention the envelope's name is still plain.
    ['{"format_version": 2, "members": [{"name": "kinfolio-encrypted-backup"}]}', false],
    ['{"format": "other", "note": "kinfolio-encrypted-backup"}', false],
    ['["kinfolio-encrypted-backup"]', false],
    ['{"format": "kinfolio-encrypted-backup"', false],
    ["", false],
  ])("%s is encrypted: %s", (text, encrypted) => {
    expect(isEncryptedBackup(text)).toBe(encrypted);
  });

  it.each([
    [0, "0.1 KB"],
    [512, "0.5 KB"],
    [12_595, "12.3 KB"],
    [1023_948, "999.9 KB"],
    [1023_949, "1.0 MB"],
    [1024 * 1024, "1.0 MB"],
    [4_300_000, "4.1 MB"],
  ])("%d bytes read %s", (bytes, text) => {
    expect(sizeText(bytes)).toBe(text);
  });

  it("says per kind of row what changed, leaves zero counts out and names the safety copy when there is one", () => {
    const none = { added: 0, updated: 0, kept: 0, removed: 0 };
    expect(
      restoreResultText({
        mode: "replace",
        safety_copy: "kinfolio-2026-12-16_080102.db",
        members: { added: 1, updated: 2, kept: 0, removed: 3 },
        vital_signs: { ...none, added: 40 },
        medical_records: none,
        recurring_items: none,
        schedule_overrides: none,
        medications: none,
        dose_log: none,
        lab_panels: { ...none, added: 2, kept: 1 },
        lab_tests: none,
      }),
    ).toBe(
      "已恢复（替换）。成员：新增 1、更新 2、删除 3；体征：新增 40；档案：无变化；化验单：新增 2、保留 1。" +
        "恢复前的数据已存为安全副本“kinfolio-2026-12-16_080102.db”。",
    );
    const withoutCopy = {
      mode: "merge",
      safety_copy: "",
      members: none,
      vital_signs: none,
      medical_records: none,
      recurring_items: none,
      schedule_overrides: none,
      medications: none,
      dose_log: none,
      lab_panels: none,
      lab_tests: none,
    } as const;
    expect(restoreResultText(withoutCopy)).toBe("已恢复（合并）。成员：无变化；体征：无变化；档案：无变化。");
    expect(restoreResultText({ ...withoutCopy, dose_log: { ...none, kept: 30 } })).toBe(
      "已恢复（合并）。成员：无变化；体征：无变化；档案：无变化；用药计划：无变化；服药记录：保留 30。",
    );
    expect(
      restoreResultText({ ...withoutCopy, recurring_items: { ...none, added: 2 }, schedule_overrides: { ...none, kept: 1 } }),
    ).toBe("已恢复（合并）。成员：无变化；体征：无变化；档案：无变化；定期事项：新增 2；接种计划调整：保留 1。");
    expect(restoreResultText({ ...withoutCopy, lab_tests: { ...none, added: 1, updated: 2 } })).toBe(
      "已恢复（合并）。成员：无变化；体征：无变化；档案：无变化；自定义检验项目：新增 1、更新 2。",
    );
  });

  it("adds the recurring items and schedule changes to a preview's totals only when the backup holds them", () => {
    const preview = {
      format_version: 4,
      encrypted: false,
      member_count: 1,
      vital_count: 0,
      record_count: 0,
      medication_count: 0,
      dose_count: 0,
      recurring_item_count: 0,
      schedule_override_count: 0,
      lab_panel_count: 0,
      lab_test_count: 0,
      lab_tests_not_here: 0,
      attachment_count: 0,
      existing_ids: 0,
      members: [],
      replace_removes: [],
      problems: [],
    };
    expect(dueTotalsText(preview)).toBe("");
    expect(dueTotalsText({ ...preview, recurring_item_count: 3, schedule_override_count: 1 })).toBe(
      "、3 个定期事项、1 项接种计划调整",
    );
    expect(dueTotalsText({ ...preview, schedule_override_count: 2 })).toBe("、2 项接种计划调整");
  });

  it.each([
    // panels, added tests, of them not here, the totals' lab part
    [0, 0, 0, ""],
    [3, 0, 0, "、3 张化验单"],
    [0, 2, 0, "、2 个自定义检验项目"],
    [3, 2, 1, "、3 张化验单、2 个自定义检验项目（1 个本机还没有）"],
  ])("a preview of %d panels and %d added tests (%d new here) totals %j", (panels, tests, notHere, text) => {
    const preview = {
      format_version: 5,
      encrypted: false,
      member_count: 1,
      vital_count: 0,
      record_count: 0,
      medication_count: 0,
      dose_count: 0,
      recurring_item_count: 0,
      schedule_override_count: 0,
      lab_panel_count: panels,
      lab_test_count: tests,
      lab_tests_not_here: notHere,
      attachment_count: 0,
      existing_ids: 0,
      members: [],
      replace_removes: [],
      problems: [],
    };
    expect(labTotalsText(preview)).toBe(text);
  });

  it("reads a file up to the size of the largest encrypted backup (a 512 MiB document in Base64) and no larger", () => {
    expect(MAX_BACKUP_FILE_BYTES).toBeGreaterThanOrEqual(Math.ceil((512 * 2 ** 20) / 3) * 4);
    expect(backupFileSizeProblem(MAX_BACKUP_FILE_BYTES)).toBeNull();
    expect(backupFileSizeProblem(MAX_BACKUP_FILE_BYTES + 1)).toMatch(/^文件过大（683 MiB）/);
  });
});
