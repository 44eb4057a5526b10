import { describe, expect, it } from "vitest";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { AppShell } from "../../app/AppShell";
import { deferred, installFakeCore, member } from "../../testing/fake-core";
import { usePageStore } from "../../store/page-store";
import { LOCK_FAILED_TEXT } from "./lockCore";
import { isLockShortcut } from "./useLockNow";

const settle = () => act(async () => {});

/** The main layout on the members page, with a core that locks and unlocks. */
async function renderUnlocked() {
  const core = installFakeCore({
    check_has_master_password: () => true,
    lock: () => null,
    unlock: () => null,
    get_settings: () => ({ auto_lock_minutes: 30, default_member_id: "" }),
    get_all_members: () => [member({ id: "m1", name: "张三", is_default: true })],
  });
  usePageStore.setState({ view: "main", page: "members" });
  render(<AppShell />);
  await settle();
  return core;
}

async function unlock() {
  fireEvent.change(screen.getByPlaceholderText("输入密码"), { target: { value: "pw" } });
  fireEvent.click(screen.getByRole("button", { name: "解锁" }));
  await settle();
}

/** Presses Ctrl+L on `target`; true when the press went on (was not taken). */
const pressCtrlL = (target: Element) => fireEvent.keyDown(target, { key: "l", code: "KeyL", ctrlKey: true });

describe("lock now", () => {
  it("锁定 locks at once, says so on the lock screen, and the unlock returns to the page", async () => {
    const core = await renderUnlocked();
    fireEvent.click(screen.getByRole("button", { name: /^锁定/ }));
    await settle();
    expect(core.callsOf("lock")).toHaveLength(1);
    expect(screen.getByText("输入密码解锁")).toBeTruthy();
    expect(screen.getByRole("status").textContent).toBe("已锁定");
    await unlock();
    expect(screen.getByRole("heading", { name: "家庭成员" })).toBeTruthy();
  });

  it("Ctrl+L in an editor's field locks without typing, and the draft opens again after the unlock", async () => {
    const core = await renderUnlocked();
    fireEvent.click(screen.getByRole("button", { name: "添加成员" }));
    const name = screen.getByLabelText("姓名");
    fireEvent.change(name, { target: { value: "李国" } });
    name.focus();
    expect(pressCtrlL(name)).toBe(false);
    await settle();
    expect(core.callsOf("lock")).toHaveLength(1);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByText("输入密码解锁")).toBeTruthy();
    await unlock();
    const editor = screen.getByRole("dialog", { name: "添加成员" });
    expect((within(editor).getByLabelText("姓名") as HTMLInputElement).value).toBe("李国");
  });

  it("on the lock screen Ctrl+L does nothing and the key reaches the password field", async () => {
    const core = await renderUnlocked();
    pressCtrlL(document.body);
    await settle();
    const password = screen.getByPlaceholderText("输入密码");
    expect(pressCtrlL(password)).toBe(true);
    await settle();
    expect(core.callsOf("lock")).toHaveLength(1);
  });

  it("a core that does not lock (two tries) leaves the page unlocked and says so", async () => {
    const core = await renderUnlocked();
    core.handlers.lock = () => {
      throw new Error("命令线程忙");
    };
    pressCtrlL(document.body);
    await settle();
    expect(core.callsOf("lock")).toHaveLength(2);
    expect(usePageStore.getState().view).toBe("main");
    expect(screen.getByRole("heading", { name: "家庭成员" })).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toContain(LOCK_FAILED_TEXT);
  });

  it("presses while a lock is on its way send no second lock", async () => {
    const core = await renderUnlocked();
    const answer = deferred<null>();
    core.handlers.lock = () => answer.promise;
    pressCtrlL(document.body);
    fireEvent.click(screen.getByRole("button", { name: /^锁定/ }));
    pressCtrlL(document.body);
    await settle();
    expect(core.callsOf("lock")).toHaveLength(1);
    answer.resolve(null);
    await settle();
    expect(screen.getByText("输入密码解锁")).toBeTruthy();
  });

  it.each([
    // key, code, modifiers, is the shortcut
    ["l", "KeyL", { ctrlKey: true }, true],
    ["L", "KeyL", { ctrlKey: true }, true],
    ["ㅣ", "KeyL", { ctrlKey: true }, true],
    ["l", "KeyL", {}, false],
    ["L", "KeyL", { ctrlKey: true, shiftKey: true }, false],
    ["l", "KeyL", { ctrlKey: true, altKey: true }, false],
    ["k", "KeyK", { ctrlKey: true }, false],
  ] as const)("%s (%s, %j) is the lock shortcut: %s", (key, code, modifiers, expected) => {
    expect(isLockShortcut(new KeyboardEvent("keydown", { key, code, ...modifiers }))).toBe(expected);
  });
});
