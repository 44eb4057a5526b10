import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { AppShell } from "../../app/AppShell";
import { installFakeCore, member } from "../../testing/fake-core";
import { usePageStore } from "../../store/page-store";
import { autoLockLimitMinutes } from "./useAutoLock";
import { LOCK_FAILED_TEXT } from "./lockCore";

const MINUTE = 60_000;

/** Lets pending command answers arrive and React apply them. */
async function settle() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

/** Shows the main layout on the members page with a core holding `minutes`. */
async function renderUnlocked(minutes: number) {
  vi.useFakeTimers();
  const core = installFakeCore({
    check_has_master_password: () => true,
    lock: () => null,
    unlock: () => null,
    get_settings: () => ({ auto_lock_minutes: minutes, default_member_id: "" }),
    get_all_members: () => [member({ id: "m1", name: "张三", is_default: true })],
    get_summary: () => ({
      member_count: 1,
      total_records: 0,
      total_vitals: 0,
      allergies_count: 0,
      medications_count: 0,
      plans_count: 0,
      current_plans_count: 0,
      latest_vitals: null,
    }),
  });
  usePageStore.setState({ view: "main", page: "members" });
  render(<AppShell />);
  await settle();
  return core;
}

describe("auto-lock", () => {
  it("locks after the stored minutes without activity, says so with the password field focused, and returns to the page after unlock", async () => {
    const core = await renderUnlocked(2);
    expect(screen.getByText("张三")).toBeTruthy();
    await advance(2 * MINUTE - 1000);
    expect(core.callsOf("lock")).toEqual([]);
    await advance(1000);
    expect(core.callsOf("lock")).toHaveLength(1);
    expect(screen.getByText("输入密码解锁")).toBeTruthy();
    expect(screen.getByRole("status").textContent).toBe("已自动锁定");
    expect(document.activeElement).toBe(screen.getByPlaceholderText("输入密码"));
    expect(core.callsOf("check_has_master_password")).toHaveLength(1);
    expect(usePageStore.getState().view).toBe("lock");
    fireEvent.change(screen.getByPlaceholderText("输入密码"), { target: { value: "pw" } });
    fireEvent.click(screen.getByRole("button", { name: "解锁" }));
    await settle();
    expect(screen.getByRole("heading", { name: "家庭成员" })).toBeTruthy();
    expect(usePageStore.getState().currentMemberId).toBe("m1");
  });

  it.each([
    ["the auto-lock", async () => advance(30 * MINUTE)],
    ["the shell's desktop lock", async () => {
      window.dispatchEvent(new CustomEvent("kinfolio-lock", { detail: { reason: "desktop" } }));
      await settle();
    }],
  ])("an open editor's draft survives %s and opens again after the unlock", async (_, lock) => {
    await renderUnlocked(30);
    fireEvent.click(screen.getByRole("button", { name: "添加成员" }));
    fireEvent.change(screen.getByLabelText("姓名"), { target: { value: "李国" } });
    await lock();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByText("输入密码解锁")).toBeTruthy();
    expect(screen.getByRole("status").textContent).toMatch(/^已自动锁定/);
    // Kept in memory only: nothing of it went to the core.
    fireEvent.change(screen.getByPlaceholderText("输入密码"), { target: { value: "pw" } });
    fireEvent.keyDown(screen.getByPlaceholderText("输入密码"), { key: "Enter" });
    await settle();
    const editor = screen.getByRole("dialog", { name: "添加成员" });
    expect((screen.getByLabelText("姓名") as HTMLInputElement).value).toBe("李国");
    expect(editor).toBeTruthy();
  });

  it.each([
    ["pointer", (target: Element) => fireEvent.pointerMove(target)],
    ["key", (target: Element) => fireEvent.keyDown(target, { key: "a" })],
    ["wheel", (target: Element) => fireEvent.wheel(target)],
  ])("a %s event restarts the idle time", async (_, act_) => {
    const core = await renderUnlocked(2);
    await advance(90_000);
    act_(screen.getByText("张三"));
    await advance(90_000);
    expect(core.callsOf("lock")).toEqual([]);
    await advance(30_000);
    expect(core.callsOf("lock")).toHaveLength(1);
  });

  it("uses the minutes saved on the settings page from the next idle period on", async () => {
    const core = await renderUnlocked(30);
    core.handlers.save_settings = () => null;
    fireEvent.click(screen.getByRole("button", { name: "设置" }));
    await settle();
    fireEvent.change(screen.getByLabelText("自动锁定分钟"), { target: { value: "1" } });
    fireEvent.keyDown(screen.getByLabelText("自动锁定分钟"), { key: "Enter" });
    await settle();
    await advance(MINUTE);
    expect(core.callsOf("lock")).toHaveLength(1);
  });

  it.each([
    // lock answers (true: done, else the failure), lock screen shown, lock calls
    [[true], true, 1],
    [["命令线程忙", true], true, 2],
    [["命令线程忙", "数据库已损坏"], false, 2],
  ] as [(string | true)[], boolean, number][])(
    "lock answering %j: the lock screen shows %s after %d tries",
    async (answers, locked, tries) => {
      const core = await renderUnlocked(2);
      const pending = [...answers];
      core.handlers.lock = () => {
        const answer = pending.shift();
        if (answer !== true) throw new Error(answer);
        return null;
      };
      await advance(2 * MINUTE);
      expect(core.callsOf("lock")).toHaveLength(tries);
      expect(usePageStore.getState().view).toBe(locked ? "lock" : "main");
      if (locked) {
        expect(screen.getByText("输入密码解锁")).toBeTruthy();
      } else {
        // The unlocked page stays, and says the core is still unlocked.
        expect(screen.getByRole("heading", { name: "家庭成员" })).toBeTruthy();
        expect(screen.queryByText("输入密码解锁")).toBeNull();
        expect(screen.getByRole("alert").textContent).toContain(LOCK_FAILED_TEXT);
        expect(screen.getByRole("alert").textContent).toContain("数据库已损坏");
      }
    },
  );

  it("after a lock that failed, the next idle period tries again", async () => {
    const core = await renderUnlocked(2);
    core.handlers.lock = () => {
      throw new Error("命令线程忙");
    };
    await advance(2 * MINUTE);
    expect(core.callsOf("lock")).toHaveLength(2);
    core.handlers.lock = () => null;
    await advance(2 * MINUTE - 1000);
    expect(core.callsOf("lock")).toHaveLength(2);
    await advance(1000);
    expect(core.callsOf("lock")).toHaveLength(3);
    expect(screen.getByText("输入密码解锁")).toBeTruthy();
  });

  it.each([
    [-3, 1],
    [0, 1],
    [1, 1],
    [90, 90],
    [1440, 1440],
    [100000, 1440],
  ])("a stored %d counts as %d minutes", (stored, limit) => {
    expect(autoLockLimitMinutes(stored)).toBe(limit);
  });

  it("a data command answered with 应用已锁定 returns to the lock screen", async () => {
    const core = await renderUnlocked(30);
    core.handlers.delete_member = () => {
      throw new Error("应用已锁定");
    };
    fireEvent.click(screen.getByRole("button", { name: "删除" }));
    fireEvent.click(screen.getAllByRole("button", { name: "删除" }).at(-1)!);
    await settle();
    expect(screen.getByText("输入密码解锁")).toBeTruthy();
    expect(core.callsOf("check_has_master_password")).toHaveLength(1);
    expect(screen.getByRole("alert").textContent).toBe("应用已锁定");
  });

  it("a failed load answered with 应用已锁定 returns to the lock screen too, without a toast", async () => {
    const core = await renderUnlocked(30);
    core.handlers.get_all_members = () => {
      throw new Error("应用已锁定");
    };
    fireEvent.click(screen.getByRole("button", { name: "总览" }));
    await settle();
    expect(screen.getByText("输入密码解锁")).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
