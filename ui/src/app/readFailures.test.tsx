// A read that fails is said in the error toast, with what the page shows
// instead; it never passes for an empty list or a stored default.
import { describe, expect, it } from "vitest";
import { act, render, screen } from "@testing-library/react";
import { AppShell } from "./AppShell";
import { installFakeCore, member, type Handler } from "../testing/fake-core";
import { usePageStore } from "../store/page-store";

const answers: Record<string, Handler> = {
  check_has_master_password: () => true,
  get_settings: () => ({ auto_lock_minutes: 30, default_member_id: "" }),
  get_all_members: () => [member({ id: "m1", name: "张三", is_default: true })],
  get_summary: () => ({ member_count: 1, total_records: 0, total_vitals: 0, allergies_count: 0, medications_count: 0, latest_vitals: null, plans_count: 0, current_plans_count: 0 }),
  get_records: () => [],
  get_vitals: () => [],
  list_safety_copies: () => [],
  get_due_items: () => [],
};

describe("a failed read", () => {
  it.each([
    // view, page, failing command, the toast's sentence, a text that would pass the failure off as data
    ["lock", "dashboard", "check_has_master_password", "未能确认是否已设置主密码，请输入密码解锁。", "设置主密码"],
    ["main", "members", "get_settings", "未能读取自动锁定设置，暂按 5 分钟无操作后锁定。", null],
    ["main", "dashboard", "get_records", "未能读取健康总览。", "未记录过敏。"],
    ["main", "dashboard", "get_vitals", "未能读取最近体征。", null],
    ["main", "vitals", "get_all_members", "未能读取家庭成员。", null],
    ["main", "members", "get_all_members", "未能读取家庭成员。", null],
    ["main", "vitals", "get_vitals", "未能读取体征记录，列表可能不是最新的。", null],
    ["main", "records", "get_records", "未能读取健康档案，列表可能不是最新的。", null],
  ])("%s view, %s page: %s failing says %j", async (view, page, failing, sentence, notShown) => {
    installFakeCore({
      ...answers,
      [failing]: () => {
        throw new Error("磁盘 I/O 错误");
      },
    });
    usePageStore.setState({ view, page, currentMemberId: "m1" });
    render(<AppShell />);
    await act(async () => {});
    const alert = screen.getByRole("alert");
    expect(alert.textContent).toContain(sentence);
    expect(alert.textContent).toContain("磁盘 I/O 错误");
    if (notShown) expect(screen.queryByText(notShown)).toBeNull();
  });
});
