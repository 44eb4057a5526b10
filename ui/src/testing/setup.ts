import { afterEach, vi } from "vitest";
import { cleanup } from "@testing-library/react";
import { resetPageStore } from "../store/page-store";

afterEach(() => {
  cleanup();
  resetPageStore();
  delete window.kinfolio;
  vi.useRealTimers();
  vi.restoreAllMocks();
});
