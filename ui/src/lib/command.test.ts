import { describe, expect, it } from "vitest";
import { BRIDGE_MISSING, callCommand } from "./command";

describe("callCommand", () => {
  it("passes name and arguments to the bridge and resolves with its result", async () => {
    const seen: unknown[] = [];
    window.kinfolio = {
      invoke: async (cmd, args) => {
        seen.push([cmd, args]);
        return [{ id: "a" }];
      },
    };
    await expect(callCommand("get_vitals", { memberId: "m1" })).resolves.toEqual([{ id: "a" }]);
    await expect(callCommand("get_all_members")).resolves.toEqual([{ id: "a" }]);
    expect(seen).toEqual([
      ["get_vitals", { memberId: "m1" }],
      ["get_all_members", {}],
    ]);
  });

  it.each([
    ["an Error", new Error("密码错误")],
    ["a bare string", "密码错误"],
  ])("rejects with the core's text as a plain string when the bridge rejects with %s", async (_, failure) => {
    window.kinfolio = { invoke: () => Promise.reject(failure) };
    await expect(callCommand("unlock", { password: "x" })).rejects.toBe("密码错误");
  });

  it("rejects with a clear text when no bridge is injected", async () => {
    delete window.kinfolio;
    await expect(callCommand("check_has_master_password")).rejects.toBe(BRIDGE_MISSING);
  });
});
