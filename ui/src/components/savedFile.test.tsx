import { afterEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { CsvExportButton } from "./CsvExportButton";
import { SAVE_CANCELLED_TEXT } from "../lib/downloadOutcome";

const PATH = "/media/u盘/体征记录-李国强.csv";

/** The shell's outcome of the save, as its "kinfolio-download" event. */
const outcome = (detail: object) => act(() => void window.dispatchEvent(new CustomEvent("kinfolio-download", { detail })));

async function exportCsv(showFile?: (path: string) => Promise<void>) {
  URL.createObjectURL = vi.fn(() => "blob:csv");
  URL.revokeObjectURL = vi.fn();
  vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(() => {});
  (window as { kinfolioShell?: unknown }).kinfolioShell = {
    print: vi.fn(async () => {}),
    savePdf: vi.fn(async () => {}),
    ...(showFile ? { showFile: vi.fn(showFile) } : {}),
  };
  render(<CsvExportButton make={async () => ({ fileName: "体征记录-李国强.csv", text: "日期\r\n" })} />);
  fireEvent.click(screen.getByRole("button", { name: "导出 CSV" }));
  await act(async () => {});
  return (window as unknown as { kinfolioShell: { showFile?: ReturnType<typeof vi.fn> } }).kinfolioShell;
}

const openFolder = () => screen.queryByRole("button", { name: "打开文件夹" });

afterEach(() => {
  delete (window as { kinfolioShell?: unknown }).kinfolioShell;
  vi.restoreAllMocks();
});

describe("where a saved file went", () => {
  it("a saved file says where, and 打开文件夹 asks the shell to show that file", async () => {
    const shell = await exportCsv(async () => {});
    expect(openFolder()).toBeNull();
    outcome({ ok: true, path: PATH });
    expect(screen.getByRole("status").textContent).toBe(`已保存到 ${PATH}`);
    fireEvent.click(openFolder()!);
    await act(async () => {});
    expect(shell.showFile).toHaveBeenCalledWith(PATH);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("a cancelled save dialog is said as cancelled, not as a failure, and offers no folder", async () => {
    await exportCsv(async () => {});
    outcome({ ok: false, cancelled: true, name: "体征记录-李国强.csv" });
    expect(screen.getByRole("status").textContent).toBe(SAVE_CANCELLED_TEXT);
    expect(screen.getByRole("status").textContent).not.toMatch(/无法|失败/);
    expect(openFolder()).toBeNull();
  });

  it("a folder that cannot be opened is said beside the button", async () => {
    await exportCsv(async () => {
      throw new Error("没有可用的文件管理器");
    });
    outcome({ ok: true, path: PATH });
    fireEvent.click(openFolder()!);
    await act(async () => {});
    expect(screen.getByRole("alert").textContent).toBe("无法打开文件夹：没有可用的文件管理器");
  });

  it("a shell without showFile shows no button", async () => {
    await exportCsv();
    outcome({ ok: true, path: PATH });
    expect(screen.getByRole("status").textContent).toBe(`已保存到 ${PATH}`);
    expect(openFolder()).toBeNull();
  });
});
