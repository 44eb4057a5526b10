// The page's shared state: which view and page are shown, the toasts, the
// family and the current member, and what a lock keeps for the return.
// Lives in memory for the life of the loaded page; a reload starts it
// afresh, and nothing of it is ever written to disk.
import { create } from "zustand";
import type { FamilyMember } from "../types";

/** Why the page went back to the lock screen without the user asking. */
export type LockReason = "auto" | "manual" | "desktop" | "sleep" | "web-process" | "core";

/** An open editor's unsaved state: which editor, what it holds, whether it adds. */
export interface DraftSnapshot {
  editor: string;
  value: unknown;
  adding: boolean;
}

/** What the page returns to after an unlock that follows a lock. */
export interface ResumePoint {
  page: string;
  memberId: string;
  draft: DraftSnapshot | null;
}

/** A passing message with an optional action ("撤销"). */
export interface Notice {
  text: string;
  action?: { label: string; run: () => void };
}

export interface PageState {
  /** "main" shows the main layout; anything else shows the lock screen. */
  view: string;
  /** "dashboard", "vitals", "records", "members" or "settings". */
  page: string;
  /** The error toast's sentence; empty means no error toast. */
  error: string;
  /** The technical cause shown after the error's sentence; may be empty. */
  errorDetail: string;
  /** The passing message toast (a deletion with its undo, a saved file); null means none. */
  notice: Notice | null;
  /** The family as last loaded, in the core's order. */
  members: FamilyMember[];
  /** The member whose data the dashboard, vitals and records pages show; empty means none. */
  currentMemberId: string;
  /** The stored auto-lock minutes as last read or saved while unlocked; null until known. */
  autoLockMinutes: number | null;
  /** The lock screen's line saying why the app locked ("已自动锁定"); empty after a start. */
  lockNotice: string;
  /** Where to return after the next unlock; null after a start. */
  resume: ResumePoint | null;
  /** The editor open right now, mirrored by the editor itself; null when none is. */
  openDraft: DraftSnapshot | null;
  /** A draft kept across a lock, waiting for its editor to open again. */
  pendingDraft: DraftSnapshot | null;
  /** How many dialogs are open; toasts show inside the top one. */
  dialogDepth: number;
  /** What a page is to show opened (a search hit clicked): the page's key and the item's id; null when nothing. */
  itemToOpen: { page: string; id: string } | null;
  /**
   * Counts returns to the lock screen. A command answer that arrives after
   * the count changed belongs to the discarded session and is dropped.
   */
  session: number;
}

export interface PageActions {
  setView(view: string): void;
  setPage(page: string): void;
  /** Shows `error` in the error toast (empty clears it), with an optional technical `detail`. */
  setError(error: string, detail?: string): void;
  setNotice(notice: Notice | null): void;
  setMembers(members: FamilyMember[]): void;
  setCurrentMemberId(id: string): void;
  setAutoLockMinutes(minutes: number | null): void;
  setOpenDraft(draft: DraftSnapshot | null): void;
  /** The kept draft of `editor`, handed over once; null when none is kept for it. */
  takePendingDraft(editor: string): DraftSnapshot | null;
  openDialog(): void;
  closeDialog(): void;
  /** Shows member `memberId`'s page `page` with its item `id` opened (a record, a lab panel, a medicine plan). */
  openItem(page: string, memberId: string, id: string): void;
  /** The id of the item page `page` is to open, handed over once; empty when none is waiting for it. */
  takeItemToOpen(page: string): string;
  /**
   * Discards all page state and shows the lock screen, as after a fresh
   * start, except that a lock of the main layout keeps where it was (page,
   * member and an open editor's draft, in memory) for the next unlock, and
   * says why it locked.
   */
  returnToLockScreen(reason?: LockReason): void;
  /** Shows the main layout after an unlock or setup, back where a lock left it. */
  enterMainLayout(): void;
}

export type PageStore = PageState & PageActions;

const initialState: Omit<PageState, "session"> = {
  view: "lock",
  page: "dashboard",
  error: "",
  errorDetail: "",
  notice: null,
  members: [],
  currentMemberId: "",
  autoLockMinutes: null,
  lockNotice: "",
  resume: null,
  openDraft: null,
  pendingDraft: null,
  dialogDepth: 0,
  itemToOpen: null,
};

/** The lock screen's line for each reason. */
export const lockNotices: Record<LockReason, string> = {
  auto: "已自动锁定",
  manual: "已锁定",
  desktop: "已自动锁定：桌面已锁定",
  sleep: "已自动锁定：电脑曾进入睡眠",
  "web-process": "已自动锁定：页面曾意外中止",
  core: "已自动锁定",
};

export const usePageStore = create<PageStore>()((set, get) => ({
  ...initialState,
  session: 0,
  setView: (view) => set({ view }),
  setPage: (page) => set({ page, error: "", errorDetail: "" }),
  setError: (error, detail = "") => set({ error, errorDetail: error ? detail : "" }),
  setNotice: (notice) => set({ notice }),
  setMembers: (members) => set({ members }),
  setCurrentMemberId: (currentMemberId) => set({ currentMemberId }),
  setAutoLockMinutes: (autoLockMinutes) => set({ autoLockMinutes }),
  setOpenDraft: (openDraft) => set({ openDraft }),
  takePendingDraft: (editor) => {
    const kept = get().pendingDraft;
    if (!kept || kept.editor !== editor) return null;
    set({ pendingDraft: null });
    return kept;
  },
  openDialog: () => set((state) => ({ dialogDepth: state.dialogDepth + 1 })),
  closeDialog: () => set((state) => ({ dialogDepth: Math.max(0, state.dialogDepth - 1) })),
  openItem: (page, memberId, id) =>
    set({ page, currentMemberId: memberId, itemToOpen: { page, id }, error: "", errorDetail: "" }),
  takeItemToOpen: (page) => {
    const waiting = get().itemToOpen;
    if (waiting === null || waiting.page !== page) return "";
    set({ itemToOpen: null });
    return waiting.id;
  },
  returnToLockScreen: (reason) =>
    set((state) => {
      const wasMain = state.view === "main";
      const resume = wasMain
        ? { page: state.page, memberId: state.currentMemberId, draft: state.openDraft }
        : state.resume;
      return {
        ...initialState,
        session: state.session + 1,
        resume: reason ? resume : null,
        lockNotice: reason ? lockNotices[reason] : "",
        // An error raised by the lock itself (应用已锁定) stays visible on the lock screen.
        error: state.error,
        errorDetail: state.errorDetail,
      };
    }),
  enterMainLayout: () =>
    set((state) => {
      const resume = state.resume;
      return {
        view: "main",
        error: "",
        errorDetail: "",
        lockNotice: "",
        resume: null,
        page: resume?.page ?? state.page,
        currentMemberId: resume?.memberId ?? state.currentMemberId,
        pendingDraft: resume?.draft ?? null,
      };
    }),
}));

/** Puts the store back to its state at page load (tests use it between cases). */
export function resetPageStore(): void {
  usePageStore.setState({ ...initialState, session: 0 });
}
