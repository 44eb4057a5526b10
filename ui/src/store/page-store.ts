// The page's shared state: which view and page are shown, the error toast's
// text and the current family member. Lives in memory for the life of the
// loaded page; a reload starts it afresh.
import { create } from "zustand";

export interface PageState {
  /** "main" shows the main layout; anything else shows the lock screen. */
  view: string;
  /** "dashboard", "vitals", "records", "members" or "settings". */
  page: string;
  /** The error toast's text; empty means no toast. */
  error: string;
  /** The member whose data the dashboard, vitals and records pages show; empty means none. */
  currentMemberId: string;
  /** The stored auto-lock minutes as last read or saved while unlocked; null until known. */
  autoLockMinutes: number | null;
  /**
   * Counts returns to the lock screen. A command answer that arrives after
   * the count changed belongs to the discarded session and is dropped.
   */
  session: number;
}

export interface PageActions {
  setView(view: string): void;
  setPage(page: string): void;
  setError(error: string): void;
  setCurrentMemberId(id: string): void;
  setAutoLockMinutes(minutes: number | null): void;
  /**
   * Discards all page state and shows the lock screen, exactly as after a
   * fresh start: the lock screen mounts anew and asks the core again.
   */
  returnToLockScreen(): void;
}

export type PageStore = PageState & PageActions;

const initialState: Omit<PageState, "session"> = {
  view: "lock",
  page: "dashboard",
  error: "",
  currentMemberId: "",
  autoLockMinutes: null,
};

export const usePageStore = create<PageStore>()((set) => ({
  ...initialState,
  session: 0,
  setView: (view) => set({ view }),
  setPage: (page) => set({ page }),
  setError: (error) => set({ error }),
  setCurrentMemberId: (currentMemberId) => set({ currentMemberId }),
  setAutoLockMinutes: (autoLockMinutes) => set({ autoLockMinutes }),
  returnToLockScreen: () => set((state) => ({ ...initialState, session: state.session + 1 })),
}));

/** Puts the store back to its state at page load (tests use it between cases). */
export function resetPageStore(): void {
  usePageStore.setState({ ...initialState, session: 0 });
}
