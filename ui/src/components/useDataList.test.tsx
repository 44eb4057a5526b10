import { describe, expect, it } from "vitest";
import { act, render, renderHook, screen } from "@testing-library/react";
import { useDataList, type DataListSource } from "./useDataList";
import { Toasts } from "./Toasts";
import { deferred } from "../testing/fake-core";
import { CommandError } from "../lib/api/client";
import { usePageStore } from "../store/page-store";

interface Row {
  id: string;
  text: string;
}

const failures = { read: "未能读取。", save: "未能保存。", delete: "未能删除。" };

/** A store of rows behind the source's functions, with the calls it took and one failing function at will. */
function rowStore(rows: Row[], failing: { fn?: string; err?: Error } = {}) {
  const calls: string[] = [];
  const call = <R,>(name: string, run: () => R) => async () => {
    calls.push(name);
    if (failing.fn === name) throw failing.err ?? new Error("disk I/O error");
    return run();
  };
  const source = (query: string | null): DataListSource<Row, string> => ({
    query,
    read: (q) => call(`read ${q}`, () => rows.filter((r) => r.text.startsWith(q)))(),
    create: (row) => call("create", () => rows.push(row))(),
    update: (row) => call("update", () => rows.splice(rows.findIndex((r) => r.id === row.id), 1, row))(),
    delete: (row) => call("delete", () => rows.splice(rows.findIndex((r) => r.id === row.id), 1))(),
    failures,
    undo: { notice: (row) => `已删除 ${row.text}。`, failure: "未能恢复。" },
  });
  return { rows, calls, source, failing };
}

async function settle() {
  await act(async () => {});
}

describe("the data pages' list", () => {
  it("reads the rows of its query, and reads again when the query changes", async () => {
    const store = rowStore([{ id: "1", text: "a1" }, { id: "2", text: "b1" }]);
    const { result, rerender } = renderHook((q: string | null) => useDataList(store.source(q)), { initialProps: null as string | null });
    await settle();
    expect(store.calls).toEqual([]);
    rerender("a");
    await settle();
    expect(result.current.items.map((r) => r.id)).toEqual(["1"]);
    rerender("b");
    await settle();
    expect(result.current.items.map((r) => r.id)).toEqual(["2"]);
  });

  it("drops an answer for a query that is no longer current", async () => {
    const late = deferred<Row[]>();
    const source = (query: string): DataListSource<Row, string> => ({
      ...rowStore([]).source(query),
      read: (q) => (q === "a" ? late.promise : Promise.resolve([{ id: "2", text: "b" }])),
    });
    const { result, rerender } = renderHook((q: string) => useDataList(source(q)), { initialProps: "a" });
    rerender("b");
    await settle();
    late.resolve([{ id: "1", text: "a" }]);
    await settle();
    expect(result.current.items.map((r) => r.id)).toEqual(["2"]);
  });

  it.each([
    // failing call, action, the toast's sentence, rows afterwards, calls
    ["read a", "reload", "未能读取。", ["1", "2"], ["read a", "read a"]],
    ["update", "save", "未能保存。", ["1", "2"], ["read a", "update"]],
    ["create", "add", "未能保存。", ["1", "2"], ["read a", "create"]],
    ["delete", "remove", "未能删除。", ["1", "2"], ["read a", "delete"]],
  ])("a failing %s (%s) says %j and keeps the rows", async (fn, action, sentence, ids, calls) => {
    const store = rowStore([{ id: "1", text: "a1" }, { id: "2", text: "a2" }]);
    render(<Toasts placement="main" />);
    const { result } = renderHook(() => useDataList(store.source("a")));
    await settle();
    store.failing.fn = fn;
    let done: boolean | undefined;
    await act(async () => {
      if (action === "reload") await result.current.reload();
      if (action === "save") done = await result.current.save({ id: "1", text: "a1 changed" }, false);
      if (action === "add") done = await result.current.save({ id: "3", text: "a3" }, true);
      if (action === "remove") done = await result.current.remove({ id: "1", text: "a1" });
    });
    if (action !== "reload") expect(done).toBe(false);
    expect(result.current.items.map((r) => r.id)).toEqual(ids);
    expect(store.calls).toEqual(calls);
    expect(screen.getByRole("alert").textContent).toContain(sentence);
    expect(screen.getByRole("alert").textContent).toContain("disk I/O error");
  });

  it("a read answered 应用已锁定 shows no toast: the lock screen says why", async () => {
    const store = rowStore([], { fn: "read a", err: new CommandError("get_vitals", "应用已锁定") });
    renderHook(() => useDataList(store.source("a")));
    await settle();
    expect(store.calls).toEqual(["read a"]);
    expect(usePageStore.getState().error).toBe("");
  });

  it("saves and reads again; a deletion leaves the rows at once and 撤销 puts the same row back", async () => {
    const store = rowStore([{ id: "1", text: "a1" }, { id: "2", text: "a2" }]);
    const { result } = renderHook(() => useDataList(store.source("a")));
    await settle();
    await act(async () => {
      expect(await result.current.save({ id: "1", text: "a1 changed" }, false)).toBe(true);
    });
    expect(result.current.items.map((r) => r.text)).toEqual(["a1 changed", "a2"]);
    await act(async () => {
      expect(await result.current.remove({ id: "2", text: "a2" })).toBe(true);
    });
    expect(result.current.items.map((r) => r.id)).toEqual(["1"]);
    const notice = usePageStore.getState().notice!;
    expect(notice.text).toBe("已删除 a2。");
    await act(async () => notice.action!.run());
    await settle();
    expect(store.rows.at(-1)).toEqual({ id: "2", text: "a2" });
    expect(result.current.items.map((r) => r.id)).toEqual(["1", "2"]);
    expect(store.calls).toEqual(["read a", "update", "read a", "delete", "create", "read a"]);
  });

  it("with putBack, 撤销 hands it what the deletion answered instead of creating the row", async () => {
    const store = rowStore([{ id: "1", text: "a1" }]);
    const putBacks: [number, Row][] = [];
    const source: DataListSource<Row, string, number> = {
      ...store.source("a"),
      delete: async (row) => {
        await store.source("a").delete(row);
        return 41;
      },
      undo: {
        notice: (row) => `已删除 ${row.text}。`,
        failure: "未能恢复。",
        putBack: async (deletion, row) => {
          putBacks.push([deletion, row]);
          store.rows.push(row);
        },
      },
    };
    const { result } = renderHook(() => useDataList(source));
    await settle();
    await act(async () => {
      expect(await result.current.remove({ id: "1", text: "a1" })).toBe(true);
    });
    await act(async () => usePageStore.getState().notice!.action!.run());
    await settle();
    expect(putBacks).toEqual([[41, { id: "1", text: "a1" }]]);
    expect(store.calls).not.toContain("create");
    expect(result.current.items.map((r) => r.id)).toEqual(["1"]);
  });
});
