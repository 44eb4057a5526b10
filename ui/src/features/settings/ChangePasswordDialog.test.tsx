import { describe, expect, it } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { SettingsPage } from "./SettingsPage";
import { Toasts } from "../../components/Toasts";
import { installFakeCore } from "../../testing/fake-core";

async function openChange() {
  const core = installFakeCore({
    get_settings: () => ({ auto_lock_minutes: 5, default_member_id: "" }),
    list_safety_copies: () => [],
    change_master_password: (args) => {
      if (args.oldPassword !== "old-pass") throw new Error("密码错误");
      return null;
    },
  });
  render(
    <>
      <SettingsPage />
      <Toasts placement="main" />
    </>,
  );
  await act(async () => {});
  fireEvent.click(screen.getByRole("button", { name: "修改主密码" }));
  const editor = screen.getByRole("dialog", { name: "修改主密码" });
  const type = (label: string, value: string) => fireEvent.change(within(editor).getByLabelText(label), { target: { value } });
  const save = async () => {
    fireEvent.click(within(editor).getByRole("button", { name: "保存" }));
    await act(async () => {});
  };
  return { core, editor, type, save };
}

describe("settings: changing the master password", () => {
  it.each([
    // current, new, confirmation, the message shown
    ["", "abcd", "abcd", "请输入当前主密码"],
    ["old-pass", "abc", "abc", "密码至少4位"],
    ["old-pass", "😀a", "😀a", "密码至少4位"],
    ["old-pass", "abcd", "abce", "两次密码不一致"],
  ])("%j → %j / %j is refused with %s and sends nothing", async (old, next, confirmation, message) => {
    const { core, editor, type, save } = await openChange();
    type("当前主密码", old);
    type("新主密码", next);
    type("确认新主密码", confirmation);
    await save();
    expect(within(editor).getByText(message)).toBeTruthy();
    expect(core.callsOf("change_master_password")).toEqual([]);
  });

  it("a wrong current password is said at its field; the right one changes the password and says so", async () => {
    const { core, editor, type, save } = await openChange();
    type("当前主密码", "guess");
    type("新主密码", "new-pass");
    type("确认新主密码", "new-pass");
    await save();
    expect(within(editor).getByText("当前主密码不对，密码未修改。")).toBeTruthy();
    type("当前主密码", "old-pass");
    await save();
    expect(core.callsOf("change_master_password").map((c) => c.args)).toEqual([
      { oldPassword: "guess", newPassword: "new-pass" },
      { oldPassword: "old-pass", newPassword: "new-pass" },
    ]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByRole("status").textContent).toBe("主密码已修改，下次解锁请使用新密码。");
  });
});
