import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { SettingsPage } from "./SettingsPage";
import { Toasts } from "../../components/Toasts";
import { deferred, installFakeCore, member, type Handlers } from "../../testing/fake-core";
import { usePageStore } from "../../store/page-store";
import { errorTexts } from "../../generated/contract";
import type { BackupPreview, RestoreResult, SafetyCopy } from "../../types/backup";

const PLAIN = '{"format_version": 2, "members": [], "medical_records": [], "vital_signs": []}';
const ENCRYPTED = '{"format": "kinfolio-encrypted-backup", "kdf": "argon2id", "ciphertext": "c2VjcmV0"}';

const PREVIEW: BackupPreview = {
  format_version: 2,
  encrypted: false,
  member_count: 2,
  vital_count: 12,
  record_count: 3,
  recurring_item_count: 0,
  schedule_override_count: 0,
  medication_count: 0,
  dose_count: 0,
  existing_ids: 4,
  members: [
    { id: "m1", name: "王芳", vital_count: 12, record_count: 1, first_date: "2024-01-05", last_date: "2026-12-01", exists: true, vitals_not_here: 3, records_not_here: 0, lab_panel_count: 0, lab_panels_not_here: 0, attachment_count: 0 },
    { id: "m2", name: "李小明", vital_count: 0, record_count: 2, first_date: "2025-06-01", last_date: "2025-06-01", exists: false, vitals_not_here: 0, records_not_here: 2, lab_panel_count: 0, lab_panels_not_here: 0, attachment_count: 0 },
    { id: "m3", name: "新生儿", vital_count: 0, record_count: 0, first_date: "", last_date: "", exists: false, vitals_not_here: 0, records_not_here: 0, lab_panel_count: 0, lab_panels_not_here: 0, attachment_count: 0 },
  ],
  problems: ["第 2 条档案的附件列表不是有效的 JSON，已按空列表读取"],
  replace_removes: [
    { id: "m1", name: "王芳", in_backup: true, vital_count: 15, record_count: 1, vitals_removed: 3, records_removed: 0, lab_panel_count: 0, lab_panels_removed: 0 },
    { id: "h1", name: "张爷爷", in_backup: false, vital_count: 712, record_count: 5, vitals_removed: 712, records_removed: 5, lab_panel_count: 2, lab_panels_removed: 2 },
    { id: "h2", name: "张奶奶", in_backup: false, vital_count: 0, record_count: 0, vitals_removed: 0, records_removed: 0, lab_panel_count: 0, lab_panels_removed: 0 },
    { id: "m2", name: "李小明", in_backup: true, vital_count: 4, record_count: 2, vitals_removed: 0, records_removed: 0, lab_panel_count: 0, lab_panels_removed: 0 },
  ],
  lab_panel_count: 0,
  lab_test_count: 0,
  lab_tests_not_here: 0,
  attachment_count: 0,
};

const RESULT: RestoreResult = {
  mode: "merge",
  safety_copy: "kinfolio-2026-12-16_080102.db",
  members: { added: 2, updated: 0, kept: 1, removed: 0 },
  vital_signs: { added: 12, updated: 0, kept: 0, removed: 0 },
  medical_records: { added: 3, updated: 0, kept: 0, removed: 0 },
  recurring_items: { added: 0, updated: 0, kept: 0, removed: 0 },
  schedule_overrides: { added: 0, updated: 0, kept: 0, removed: 0 },
  medications: { added: 0, updated: 0, kept: 0, removed: 0 },
  dose_log: { added: 0, updated: 0, kept: 0, removed: 0 },
  lab_panels: { added: 0, updated: 0, kept: 0, removed: 0 },
  lab_tests: { added: 0, updated: 0, kept: 0, removed: 0 },
};

const COPIES: SafetyCopy[] = [
  { file_name: "kinfolio-2026-12-16_080102.db", taken_at: "2026-12-16 08:01:02", size_bytes: 2_621_440, reason: "restore" },
  { file_name: "kinfolio-2026-12-15_193000.db", taken_at: "2026-12-15 19:30:00", size_bytes: 12_595, reason: "wipe" },
];

const FAMILY_AFTER = [member({ id: "m1", name: "王芳" }), member({ id: "m2", name: "李小明", is_default: true })];

/** The core with an answer for everything the restore flow asks; `handlers` replace single answers. */
async function renderSettings(handlers: Handlers = {}) {
  const core = installFakeCore({
    get_settings: () => ({ auto_lock_minutes: 15, default_member_id: "" }),
    list_safety_copies: () => COPIES,
    read_safety_copy: () => PLAIN,
    preview_backup: () => PREVIEW,
    restore_backup: (args) => {
      if (args.mode === "replace" && args.masterPassword !== "family-pass") throw new Error("密码错误");
      return { ...RESULT, mode: args.mode };
    },
    get_all_members: () => FAMILY_AFTER,
    ...handlers,
  });
  usePageStore.setState({ members: [member({ id: "old" })], currentMemberId: "old" });
  render(
    <>
      <SettingsPage />
      <Toasts placement="main" />
    </>,
  );
  await act(async () => {});
  return core;
}

/** Chooses a file in the "选择备份文件…" input, as the GTK chooser hands it over. */
async function chooseFile(text: string, name = "health_backup_2026-12-16.json") {
  const input = screen.getByLabelText("选择备份文件…") as HTMLInputElement;
  fireEvent.change(input, { target: { files: [new File([text], name, { type: "application/json" })] } });
  await act(async () => {});
  return screen.getByRole("dialog", { name: "从备份恢复" });
}

const nextFrame = () => act(() => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())));

const click = async (scope: HTMLElement, name: string) => {
  fireEvent.click(within(scope).getByRole("button", { name }));
  await act(async () => {});
};

const type = (scope: HTMLElement, label: string, value: string) =>
  fireEvent.change(within(scope).getByLabelText(label), { target: { value } });

/** The calls that change data or check a password, in order. */
const actions = (core: { calls: { cmd: string; args: Record<string, unknown> }[] }) =>
  core.calls.filter((c) => ["preview_backup", "restore_backup", "unlock", "read_safety_copy"].includes(c.cmd));

describe("settings: restoring a backup file", () => {
  it("counts the backup's medicine plans and doses when it has any", async () => {
    await renderSettings({ preview_backup: () => ({ ...PREVIEW, medication_count: 2, dose_count: 41 }) });
    const dialog = await chooseFile(PLAIN);
    expect(dialog.textContent).toContain("格式版本 2 · 2 位成员、12 条体征、3 条档案、2 个用药计划、41 条服药记录");
  });

  it("counts the backup's files, in all and with each member", async () => {
    const members = PREVIEW.members.map((member, index) => ({ ...member, lab_panel_count: index === 0 ? 1 : 0, attachment_count: [3, 1, 0][index] }));
    await renderSettings({ preview_backup: () => ({ ...PREVIEW, lab_panel_count: 1, attachment_count: 4, members }) });
    const dialog = await chooseFile(PLAIN);
    expect(dialog.textContent).toContain("格式版本 2 · 2 位成员、12 条体征、3 条档案、1 张化验单、4 个附件");
    const rows = within(within(dialog).getByRole("list", { name: "备份中的成员" })).getAllByRole("listitem");
    expect(rows.map((row) => row.querySelector("span + span")?.textContent)).toEqual([
      "体征 12 条 · 档案 1 条 · 化验单 1 张 · 附件 3 个 · 2024-01-05 至 2026-12-01",
      "体征 0 条 · 档案 2 条 · 附件 1 个 · 2025-06-01",
      "体征 0 条 · 档案 0 条 · 无日期",
    ]);
  });

  it("shows what the backup holds, merges it, then says what changed and loads the family afresh", async () => {
    const core = await renderSettings();
    const dialog = await chooseFile(PLAIN);
    expect(core.callsOf("preview_backup").map((c) => c.args)).toEqual([{ backup: PLAIN }]);

    const text = dialog.textContent ?? "";
    expect(text).toContain("文件：health_backup_2026-12-16.json");
    expect(text).toContain("格式版本 2 · 2 位成员、12 条体征、3 条档案");
    expect(text).toContain("其中 4 项（成员、体征或档案）本机已有。");
    const rows = within(within(dialog).getByRole("list", { name: "备份中的成员" })).getAllByRole("listitem");
    expect(rows.map((row) => row.textContent)).toEqual([
      "王芳本机已有体征 12 条 · 档案 1 条 · 2024-01-05 至 2026-12-01本机没有的（新增或已在本机删除）：体征 3 条 · 档案 0 条，合并会带回",
      "李小明体征 0 条 · 档案 2 条 · 2025-06-01",
      "新生儿体征 0 条 · 档案 0 条 · 无日期",
    ]);
    expect(within(dialog).getByRole("list", { name: "发现的问题" }).textContent).toBe(PREVIEW.problems[0]);
    // Merge is chosen first and needs no password.
    expect((within(dialog).getByLabelText(/^合并/) as HTMLInputElement).checked).toBe(true);
    expect(within(dialog).queryByLabelText("主密码")).toBeNull();
    expect(core.callsOf("restore_backup")).toEqual([]);

    await click(dialog, "合并恢复");
    expect(actions(core).map((c) => [c.cmd, c.args])).toEqual([
      ["preview_backup", { backup: PLAIN }],
      ["restore_backup", { backup: PLAIN, mode: "merge" }],
    ]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByRole("status").textContent).toBe(
      "已恢复（合并）。成员：新增 2、保留 1；体征：新增 12；档案：新增 3。恢复前的数据已存为安全副本“kinfolio-2026-12-16_080102.db”。",
    );
    // The family is the restored one, its default member current; the list of safety copies is read again.
    expect(usePageStore.getState().members.map((m) => m.id)).toEqual(["m1", "m2"]);
    expect(usePageStore.getState().currentMemberId).toBe("m2");
    expect(core.callsOf("list_safety_copies")).toHaveLength(2);
  });

  it("replace asks for the master password: none or a wrong one restores nothing, the right one replaces", async () => {
    const core = await renderSettings();
    const dialog = await chooseFile(PLAIN);
    // WebKit focuses a clicked label's radio after the change that shows the field; the field still gets the focus.
    const replace = within(dialog).getByLabelText(/^替换/);
    fireEvent.click(replace);
    replace.focus();
    await nextFrame();
    const password = within(dialog).getByLabelText("主密码");
    expect(document.activeElement).toBe(password);
    expect(dialog.textContent).toContain("恢复后的数据与备份完全一致");

    await click(dialog, "替换恢复");
    expect(within(dialog).getByText("请输入主密码")).toBeTruthy();
    type(dialog, "主密码", "guess");
    await click(dialog, "替换恢复");
    expect(within(dialog).getByText("主密码错误，未做任何改动。")).toBeTruthy();

    type(dialog, "主密码", "family-pass");
    await click(dialog, "替换恢复");
    expect(actions(core).slice(1).map((c) => [c.cmd, c.args])).toEqual([
      ["restore_backup", { backup: PLAIN, mode: "replace", masterPassword: "guess" }],
      ["restore_backup", { backup: PLAIN, mode: "replace", masterPassword: "family-pass" }],
    ]);
    expect(screen.getByRole("status").textContent).toMatch(/^已恢复（替换）。/);
  });

  it("replace names what it deletes here per member, merge does not", async () => {
    await renderSettings();
    const dialog = await chooseFile(PLAIN);
    const lossList = () => within(dialog).queryByRole("list", { name: "替换将删除的本机数据" });
    expect(lossList()).toBeNull();

    fireEvent.click(within(dialog).getByLabelText(/^替换/));
    await act(async () => {});
    const lines = within(lossList()!).getAllByRole("listitem").map((item) => item.textContent);
    // 李小明 is in the backup with every row: nothing of hers goes, so she is not listed.
    expect(lines).toEqual([
      "王芳：本机 3 条体征记录将被删除",
      "张爷爷（备份中没有此成员，成员也将被删除）：本机 712 条体征记录、5 条健康档案、2 张化验单将被删除",
      "张奶奶（备份中没有此成员，成员也将被删除）",
    ]);

    fireEvent.click(within(dialog).getByLabelText(/^合并/));
    await act(async () => {});
    expect(lossList()).toBeNull();
  });

  it("replace that deletes nothing here says so", async () => {
    const keepsAll = PREVIEW.replace_removes.map((loss) => ({ ...loss, in_backup: true, vitals_removed: 0, records_removed: 0, lab_panels_removed: 0 }));
    await renderSettings({ preview_backup: () => ({ ...PREVIEW, replace_removes: keepsAll }) });
    const dialog = await chooseFile(PLAIN);
    fireEvent.click(within(dialog).getByLabelText(/^替换/));
    await act(async () => {});
    expect(within(dialog).queryByRole("list", { name: "替换将删除的本机数据" })).toBeNull();
    expect(dialog.textContent).toContain("替换不会删除本机的任何成员、体征或档案");
  });

  it("an encrypted file asks for its password first; a wrong one is said at the field and the right one goes with the restore", async () => {
    const core = await renderSettings({
      preview_backup: (args) => {
        if (args.password !== "backup-pass") throw new Error("备份密码错误或文件已被改动");
        return { ...PREVIEW, encrypted: true };
      },
    });
    const dialog = await chooseFile(ENCRYPTED);
    expect(core.callsOf("preview_backup")).toEqual([]);
    const field = within(dialog).getByLabelText("备份密码");
    await nextFrame();
    expect(document.activeElement).toBe(field);

    await click(dialog, "下一步");
    expect(within(dialog).getByText("请输入备份密码")).toBeTruthy();
    expect(core.callsOf("preview_backup")).toEqual([]);
    type(dialog, "备份密码", "wrong");
    fireEvent.submit(field);
    await act(async () => {});
    expect(within(dialog).getByText("备份密码错误或文件已被改动")).toBeTruthy();
    expect(within(dialog).queryByRole("list", { name: "备份中的成员" })).toBeNull();

    type(dialog, "备份密码", "backup-pass");
    await click(dialog, "下一步");
    expect(dialog.textContent).toContain("格式版本 2 · 已加密 · 2 位成员");
    await click(dialog, "合并恢复");
    expect(actions(core).map((c) => c.args)).toEqual([
      { backup: ENCRYPTED, password: "wrong" },
      { backup: ENCRYPTED, password: "backup-pass" },
      { backup: ENCRYPTED, mode: "merge", password: "backup-pass" },
    ]);
  });

  it("a file the core finds encrypted, though the page took it for plain, asks for the password, which goes with the restore", async () => {
    const core = await renderSettings({
      preview_backup: (args) => {
        if (args.password === undefined) throw new Error("此备份已加密，请输入备份密码");
        return PREVIEW;
      },
    });
    const dialog = await chooseFile(PLAIN);
    // Asked for, not yet refused.
    expect(within(dialog).getByLabelText("备份密码").getAttribute("aria-invalid")).toBeNull();
    type(dialog, "备份密码", "backup-pass");
    await click(dialog, "下一步");
    await click(dialog, "合并恢复");
    expect(core.callsOf("restore_backup").map((c) => c.args)).toEqual([{ backup: PLAIN, mode: "merge", password: "backup-pass" }]);
  });

  it.each([
    // what fails, the core's text, what the dialog says
    ["preview_backup", "备份文件不是有效的 JSON（第 1 行第 9 列）", "备份文件不是有效的 JSON（第 1 行第 9 列）"],
    ["preview_backup", "out of memory", "未能读取备份。（out of memory）"],
  ])("a backup the core refuses (%s: %s) shows why, offers only 关闭 and restores nothing", async (cmd, coreText, shown) => {
    const core = await renderSettings({
      [cmd]: () => {
        throw new Error(coreText);
      },
    });
    const dialog = await chooseFile("not json");
    expect(within(dialog).getByRole("alert").textContent).toBe(shown);
    expect(within(dialog).queryByRole("button", { name: /恢复$/ })).toBeNull();
    await click(dialog, "关闭");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(core.callsOf("restore_backup")).toEqual([]);
    expect(usePageStore.getState().currentMemberId).toBe("old");
  });

  it.each([
    // the core's text: its plain sentence (from the contract), and the detail after it
    [`${errorTexts.backupIncomplete}不是有效的 JSON（第 120 行第 3 列）`, errorTexts.backupIncomplete, "不是有效的 JSON（第 120 行第 3 列）"],
    [`${errorTexts.backupIsPdf}文件格式：PDF；不是有效的 JSON（第 1 行第 1 列）`, errorTexts.backupIsPdf, "文件格式：PDF；不是有效的 JSON（第 1 行第 1 列）"],
    [`${errorTexts.backupIsPicture}文件格式：PNG；不是有效的 JSON（第 1 行第 1 列）`, errorTexts.backupIsPicture, "文件格式：PNG；不是有效的 JSON（第 1 行第 1 列）"],
  ])("a wrong file says its plain sentence first and the detail apart, smaller (%#)", async (coreText, plain, detail) => {
    await renderSettings({
      preview_backup: () => {
        throw new Error(coreText);
      },
    });
    const dialog = await chooseFile("%PDF-1.7", "体检报告.pdf");
    const [first, second] = Array.from(within(dialog).getByRole("alert").children);
    expect(first.textContent).toBe(plain);
    expect(second.textContent).toBe(`详细信息：${detail}`);
    expect(first.className).not.toBe(second.className);
  });

  it("a file too large to be a backup is refused unread", async () => {
    const core = await renderSettings();
    const input = screen.getByLabelText("选择备份文件…") as HTMLInputElement;
    const huge = new File(["{}"], "huge.json");
    const read = vi.spyOn(huge, "text");
    // The size a 900 MiB file reports, without making one.
    Object.defineProperty(huge, "size", { value: 900 * 1024 * 1024 });
    fireEvent.change(input, { target: { files: [huge] } });
    await act(async () => {});
    const dialog = screen.getByRole("dialog", { name: "从备份恢复" });
    expect(within(dialog).getByRole("alert").textContent).toBe(
      "文件过大（900 MiB），不是本应用能恢复的备份：备份最大为 512 MiB。",
    );
    expect(read).not.toHaveBeenCalled();
    expect(core.callsOf("preview_backup")).toEqual([]);
  });

  it("a failed restore is said in the dialog, which stays open; nothing looks done and the family is not reloaded", async () => {
    const core = await renderSettings({
      restore_backup: () => {
        throw new Error("无法写入安全副本：磁盘已满");
      },
    });
    const dialog = await chooseFile(PLAIN);
    await click(dialog, "合并恢复");
    expect(within(dialog).getByRole("alert").textContent).toBe("无法写入安全副本：磁盘已满 本机数据未做改动。");
    expect((within(dialog).getByRole("button", { name: "合并恢复" }) as HTMLButtonElement).disabled).toBe(false);
    expect(screen.queryByRole("status")).toBeNull();
    expect(core.callsOf("get_all_members")).toEqual([]);
    expect(usePageStore.getState().members.map((m) => m.id)).toEqual(["old"]);
    await click(dialog, "取消");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("while the restore runs the dialog is busy and Escape does not close it; Escape while reading closes it and a late answer is dropped", async () => {
    const restoring = deferred<RestoreResult>();
    const previewing = deferred<BackupPreview>();
    const core = await renderSettings({ restore_backup: () => restoring.promise });
    let dialog = await chooseFile(PLAIN);
    await click(dialog, "合并恢复");
    const busy = within(dialog).getByRole("button", { name: "正在恢复…" }) as HTMLButtonElement;
    expect(busy.disabled).toBe(true);
    expect((within(dialog).getByRole("button", { name: "取消" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(dialog, { key: "Escape" });
    expect(screen.getByRole("dialog")).toBe(dialog);
    await act(async () => restoring.resolve(RESULT));
    expect(screen.queryByRole("dialog")).toBeNull();

    core.handlers.preview_backup = () => previewing.promise;
    dialog = await chooseFile(PLAIN);
    expect(within(dialog).getByRole("status").textContent).toBe("正在读取备份内容…");
    fireEvent.keyDown(dialog, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    await act(async () => previewing.resolve(PREVIEW));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(core.callsOf("restore_backup")).toHaveLength(1);
  });
});

describe("settings: safety copies", () => {
  it("lists each copy with its time, what it was taken before and its size; an empty list says so", async () => {
    await renderSettings();
    const rows = within(screen.getByRole("list", { name: "安全副本" })).getAllByRole("listitem");
    expect(rows.map((row) => row.textContent)).toEqual([
      "2026-12-16 08:01:02恢复备份前 · 2.5 MB恢复…",
      "2026-12-15 19:30:00清除数据前 · 12.3 KB恢复…",
    ]);
  });

  it.each([
    // the core's answer, what the card says
    [() => [], "暂无安全副本"],
    [
      () => {
        throw new Error("no such table");
      },
      "无法读取安全副本列表。（no such table）",
    ],
  ])("says when there is none, and why the list cannot be read (%#)", async (answer, shown) => {
    await renderSettings({ list_safety_copies: answer });
    const card = screen.getByRole("region", { name: "安全副本" });
    expect(within(card).getByText(shown)).toBeTruthy();
    expect(within(card).queryByRole("list")).toBeNull();
  });

  it("恢复… reads the copy and sends its text through the same preview and restore", async () => {
    const copyText = '{"format_version": 2, "members": [{"id": "m9"}]}';
    const core = await renderSettings({ read_safety_copy: () => copyText });
    fireEvent.click(screen.getByRole("button", { name: "恢复 2026-12-15 19:30:00 的安全副本" }));
    await act(async () => {});
    const dialog = screen.getByRole("dialog", { name: "从安全副本恢复" });
    expect(dialog.textContent).toContain("安全副本：2026-12-15 19:30:00（清除数据前）");
    fireEvent.click(within(dialog).getByLabelText(/^替换/));
    type(dialog, "主密码", "family-pass");
    await click(dialog, "替换恢复");
    expect(actions(core).map((c) => [c.cmd, c.args])).toEqual([
      ["read_safety_copy", { fileName: "kinfolio-2026-12-15_193000.db" }],
      ["preview_backup", { backup: copyText }],
      ["restore_backup", { backup: copyText, mode: "replace", masterPassword: "family-pass" }],
    ]);
    expect(screen.getByRole("status").textContent).toMatch(/^已恢复（替换）。/);
  });
});
