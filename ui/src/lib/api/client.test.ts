import { describe, expect, it } from "vitest";
import { BRIDGE_MISSING, CommandError, callCommand } from "./client";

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
  ])("rejects with a CommandError carrying the core's text when the bridge rejects with %s", async (_, failure) => {
    window.kinfolio = { invoke: () => Promise.reject(failure) };
    const error = await callCommand("unlock", { password: "x" }).catch((err: unknown) => err);
    expect(error).toBeInstanceOf(CommandError);
    expect(error).toMatchObject({ message: "密码错误", command: "unlock" });
  });

  it("rejects with a clear text when no bridge is injected", async () => {
    delete window.kinfolio;
    await expect(callCommand("check_has_master_password")).rejects.toThrow(BRIDGE_MISSING);
  });

  it("checks command names and arguments at compile time", () => {
    // Each line below must fail to compile; tsc runs over the tests too.
    const never = () => {
      // @ts-expect-error: no such command
      void callCommand("get_everything");
      // @ts-expect-error: get_vitals needs its memberId
      void callCommand("get_vitals");
      // @ts-expect-error: memberId is a text
      void callCommand("get_vitals", { memberId: 1 });
      // @ts-expect-error: the key is memberId, not member_id
      void callCommand("get_summary", { member_id: "m1" });
    };
    expect(typeof never).toBe("function");
  });
});
