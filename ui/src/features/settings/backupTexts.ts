// Names and sentences around backups: the file names a backup is saved
// under, how an encrypted one is told apart, and the lines that describe
// safety copies and what a restore did.
import { errorTexts } from "../../generated/contract";
import { todayLocal } from "../../lib/dates";
import type { BackupPreview, BackupReplaceLoss, RestoreCounts, RestoreMode, RestoreResult, SafetyCopy } from "../../types/backup";

/** The `format` of the envelope the core wraps an encrypted backup in. */
export const ENCRYPTED_FORMAT = "kinfolio-encrypted-backup";

/** The largest backup document the core restores: 512 MiB of JSON text (attached files included). */
export const MAX_BACKUP_BYTES = 512 * 1024 * 1024;

/**
 * The largest file the page reads as a backup: the encrypted envelope of the
 * largest document (Base64 makes it 4/3 as long, plus a short header). A
 * larger file cannot hold a backup the core would restore, and reading it
 * whole into the page could take the page down, so it is refused unread.
 */
export const MAX_BACKUP_FILE_BYTES = Math.ceil((MAX_BACKUP_BYTES * 4) / 3) + 64 * 1024;

/** Why a chosen file is not read as a backup; null when its size is fine. */
export function backupFileSizeProblem(bytes: number): string | null {
  if (bytes <= MAX_BACKUP_FILE_BYTES) return null;
  const mib = Math.round(bytes / 1024 / 1024);
  return `文件过大（${mib} MiB），不是本应用能恢复的备份：备份最大为 ${MAX_BACKUP_BYTES / 1024 / 1024} MiB。`;
}

/** The name of a plain backup saved today: health_backup_YYYY-MM-DD.json, local date. */
export function backupFileName(): string {
  return `health_backup_${todayLocal()}.json`;
}

/** The name of an encrypted backup saved today: health_backup_YYYY-MM-DD_encrypted.json, local date. */
export function encryptedBackupFileName(): string {
  return `health_backup_${todayLocal()}_encrypted.json`;
}

/**
 * Whether a backup file's text is an encrypted envelope (a JSON object
 * whose `format` is the envelope's). Anything else, including text that is
 * no JSON at all, goes to the core as a plain backup, which says what is
 * wrong with it.
 */
export function isEncryptedBackup(text: string): boolean {
  // Only a text that opens like the envelope is parsed: a large plain
  // backup is not parsed twice.
  if (!text.includes(ENCRYPTED_FORMAT)) return false;
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === "object" && value !== null && (value as { format?: unknown }).format === ENCRYPTED_FORMAT;
  } catch {
    return false;
  }
}

/**
 * A file size for people, one decimal: "0.5 KB", "12.3 KB", "4.1 MB"
 * (1 KB = 1024 bytes). From 1000 KB on it is said in MB, so no size reads
 * with four digits; the smallest is "0.1 KB".
 */
export function sizeText(bytes: number): string {
  const kib = Math.max(Math.round(bytes / 102.4) / 10, 0.1);
  if (kib < 1000) return `${kib.toFixed(1)} KB`;
  return `${(bytes / 1024 / 1024).toFixed(1)} MB`;
}

/** What a safety copy was taken before. */
export const safetyCopyReasons: Record<SafetyCopy["reason"], string> = {
  wipe: "清除数据前",
  restore: "恢复备份前",
};

export const modeNames: Record<RestoreMode, string> = { merge: "合并", replace: "替换" };

const countNames: [keyof RestoreCounts, string][] = [
  ["added", "新增"],
  ["updated", "更新"],
  ["kept", "保留"],
  ["removed", "删除"],
];

/** "新增 2、保留 1" (counts of zero left out), or "无变化". */
function countsText(counts: RestoreCounts): string {
  const parts = countNames.filter(([key]) => counts[key] > 0).map(([key, name]) => `${name} ${counts[key]}`);
  return parts.length > 0 ? parts.join("、") : "无变化";
}

function touched(counts: RestoreCounts): boolean {
  return countNames.some(([key]) => counts[key] > 0);
}

/**
 * The line shown after a restore: the mode, what changed per kind of row
 * (medicine plans and doses only when the restore touched them, recurring
 * items, schedule changes, lab panels and the family's own lab tests only
 * when some changed), and the
 * name of the safety copy taken before (said only when there is one).
 */
export function restoreResultText(result: RestoreResult): string {
  const copy = result.safety_copy === "" ? "" : `恢复前的数据已存为安全副本“${result.safety_copy}”。`;
  const medicines =
    touched(result.medications) || touched(result.dose_log)
      ? `；用药计划：${countsText(result.medications)}；服药记录：${countsText(result.dose_log)}`
      : "";
  const due = (
    [
      ["定期事项", result.recurring_items],
      ["接种计划调整", result.schedule_overrides],
    ] as const
  )
    .filter(([, counts]) => countNames.some(([key]) => counts[key] > 0))
    .map(([name, counts]) => `；${name}：${countsText(counts)}`)
    .join("");
  const labs = countsText(result.lab_panels);
  const tests = touched(result.lab_tests) ? `；自定义检验项目：${countsText(result.lab_tests)}` : "";
  return (
    `已恢复（${modeNames[result.mode]}）。成员：${countsText(result.members)}；` +
    `体征：${countsText(result.vital_signs)}；档案：${countsText(result.medical_records)}${medicines}${due}` +
    `${labs === "无变化" ? "" : `；化验单：${labs}`}${tests}。${copy}`
  );
}

/** "、2 个定期事项、1 项接种计划调整" for the preview's totals; "" when the backup holds neither. */
export function dueTotalsText(preview: BackupPreview): string {
  return (
    (preview.recurring_item_count > 0 ? `、${preview.recurring_item_count} 个定期事项` : "") +
    (preview.schedule_override_count > 0 ? `、${preview.schedule_override_count} 项接种计划调整` : "")
  );
}

/**
 * "、3 张化验单、2 个自定义检验项目（1 个本机还没有）" for the preview's totals;
 * "" when the backup holds neither.
 */
export function labTotalsText(preview: BackupPreview): string {
  const newHere = preview.lab_tests_not_here > 0 ? `（${preview.lab_tests_not_here} 个本机还没有）` : "";
  return (
    (preview.lab_panel_count > 0 ? `、${preview.lab_panel_count} 张化验单` : "") +
    (preview.lab_test_count > 0 ? `、${preview.lab_test_count} 个自定义检验项目${newHere}` : "")
  );
}

/**
 * What a replace deletes of one member here, or null when it deletes nothing
 * of them: "张爷爷（备份中没有此成员，成员也将被删除）：本机 712 条体征记录、5 条健康档案将被删除".
 */
export function replaceLossText(loss: BackupReplaceLoss): string | null {
  const rows = [
    loss.vitals_removed > 0 ? `${loss.vitals_removed} 条体征记录` : "",
    loss.records_removed > 0 ? `${loss.records_removed} 条健康档案` : "",
    loss.lab_panels_removed > 0 ? `${loss.lab_panels_removed} 张化验单` : "",
  ].filter((part) => part !== "");
  if (loss.in_backup && rows.length === 0) return null;
  const who = loss.in_backup ? loss.name : `${loss.name}（备份中没有此成员，成员也将被删除）`;
  return rows.length === 0 ? who : `${who}：本机 ${rows.join("、")}将被删除`;
}

/** The core's plain first sentences for a file that is not a whole backup. */
const PLAIN_FILE_SENTENCES: string[] = [
  errorTexts.backupIncomplete,
  errorTexts.backupIsPdf,
  errorTexts.backupIsPicture,
  errorTexts.backupIsArchive,
  errorTexts.backupIsDatabase,
  errorTexts.backupNotJson,
];

/**
 * Splits why a file could not be read into its plain sentence and the
 * technical detail after it (where the text stopped being JSON); a text
 * without such a sentence is all plain.
 */
export function splitReadFailure(text: string): { plain: string; detail: string } {
  const sentence = PLAIN_FILE_SENTENCES.find((start) => text.startsWith(start));
  if (sentence === undefined) return { plain: text, detail: "" };
  return { plain: sentence, detail: text.slice(sentence.length) };
}
