import { describe, expect, it, vi } from "vitest";
import { TOAST_MS } from "../../components/Toasts";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { AppShell } from "../../app/AppShell";
import { deferred, installFakeCore } from "../../testing/fake-core";
import { usePageStore } from "../../store/page-store";

/** A core whose data commands answer with nothing, enough for the main layout to draw. */
function coreWith(hasPassword: boolean | Promise<boolean>, unlockError?: string) {
  return installFakeCore({
    check_has_master_password: () => hasPassword,
    setup_master_password: () => null,
    unlock: () => {
      if (unlockError) throw new Error(unlockError);
      return null;
    },
    get_all_members: () => [],
    get_settings: () => ({ auto_lock_minutes: 5, default_member_id: "" }),
  });
}

async function renderSetupMode() {
  const core = coreWith(false);
  render(<AppShell />);
  await screen.findByText("设置主密码");
  const [password, confirmation] = screen.getAllByPlaceholderText(/密码/) as HTMLInputElement[];
  return { core, password, confirmation };
}

describe("lock screen, setup mode", () => {
  it.each([
    // password, confirmation, toast text
    ["abc", "abc", "密码至少4位"],
    ["abc", "xyz", "密码至少4位"], // length is checked before the match
    ["", "", "密码至少4位"],
    ["😀a", "😀a", "密码至少4位"], // three UTF-16 units
    ["abcd", "abce", "两次密码不一致"],
    ["abcd ", "abcd", "两次密码不一致"], // no trimming
  ])("%j / %j gives %s and calls nothing", async (first, second, message) => {
    const { core, password, confirmation } = await renderSetupMode();
    fireEvent.change(password, { target: { value: first } });
    fireEvent.change(confirmation, { target: { value: second } });
    fireEvent.click(screen.getByRole("button", { name: "创建" }));
    expect(await screen.findByRole("alert")).toHaveProperty("textContent", message);
    expect(core.callsOf("setup_master_password")).toEqual([]);
    expect(usePageStore.getState().view).toBe("lock");
  });

  it("a matching 😀😀 (four UTF-16 units, two characters) sets the password up and shows the dashboard", async () => {
    const { core, password, confirmation } = await renderSetupMode();
    fireEvent.change(password, { target: { value: "😀😀" } });
    fireEvent.change(confirmation, { target: { value: "😀😀" } });
    fireEvent.click(screen.getByRole("button", { name: "创建" }));
    expect(await screen.findByText("健康总览")).toBeTruthy();
    expect(core.callsOf("setup_master_password")).toEqual([
      { cmd: "setup_master_password", args: { password: "😀😀" } },
    ]);
  });

  it("Enter in the first field does nothing; Enter in the confirmation submits", async () => {
    const { core, password, confirmation } = await renderSetupMode();
    fireEvent.change(password, { target: { value: "abcd" } });
    fireEvent.change(confirmation, { target: { value: "abcd" } });
    fireEvent.keyDown(password, { key: "Enter" });
    await act(async () => {});
    expect(core.callsOf("setup_master_password")).toEqual([]);
    fireEvent.keyDown(confirmation, { key: "Enter" });
    expect(await screen.findByText("健康总览")).toBeTruthy();
    expect(core.callsOf("setup_master_password")).toHaveLength(1);
  });
});

describe("lock screen, unlock mode", () => {
  it("Enter in the password field sends the password as typed, empty included, and shows the failure", async () => {
    const core = coreWith(true, "密码错误");
    render(<AppShell />);
    await screen.findByText("输入密码解锁");
    expect(screen.queryByPlaceholderText("确认密码")).toBeNull();
    fireEvent.keyDown(screen.getByPlaceholderText("输入密码"), { key: "Enter" });
    expect(await screen.findByRole("alert")).toHaveProperty("textContent", "密码错误");
    expect(core.callsOf("unlock")).toEqual([{ cmd: "unlock", args: { password: "" } }]);
  });

  it("a submit before the core says whether a password exists is an unlock attempt", async () => {
    const answer = deferred<boolean>();
    const core = coreWith(answer.promise);
    render(<AppShell />);
    fireEvent.change(screen.getByPlaceholderText("输入密码"), { target: { value: " pw " } });
    fireEvent.click(screen.getByRole("button", { name: "解锁" }));
    expect(await screen.findByText("健康总览")).toBeTruthy();
    expect(core.callsOf("unlock")).toEqual([{ cmd: "unlock", args: { password: " pw " } }]);
  });

  it("a failure's toast goes once the unlock succeeds; its close button clears it before that", async () => {
    const core = coreWith(true, "密码错误");
    render(<AppShell />);
    await screen.findByText("输入密码解锁");
    expect(document.activeElement).toBe(screen.getByPlaceholderText("输入密码"));
    fireEvent.click(screen.getByRole("button", { name: "解锁" }));
    expect((await screen.findByRole("alert")).textContent).toBe("密码错误");
    fireEvent.click(screen.getByRole("button", { name: "关闭提示" }));
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "解锁" }));
    await screen.findByRole("alert");
    core.handlers.unlock = () => null;
    fireEvent.click(screen.getByRole("button", { name: "解锁" }));
    await screen.findByText("健康总览");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("a technical cause follows a Chinese sentence, never alone; the toast expires by itself", async () => {
    vi.useFakeTimers();
    coreWith(true, "database is locked");
    render(<AppShell />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    fireEvent.click(screen.getByRole("button", { name: "解锁" }));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(screen.getByRole("alert").textContent).toBe("未能解锁。（database is locked）");
    await act(async () => {
      await vi.advanceTimersByTimeAsync(TOAST_MS);
    });
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
