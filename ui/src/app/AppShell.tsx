import { useEffect } from "react";
import { usePageStore, type LockReason } from "../store/page-store";
import { LockScreen } from "../features/lock/LockScreen";
import { useAutoLock } from "../features/lock/useAutoLock";
import { useLockNow } from "../features/lock/useLockNow";
import { Toasts } from "../components/Toasts";
import { Sidebar } from "./Sidebar";
import { pageEntry } from "./pages";
import styles from "./AppShell.module.css";

/** The event the shell sends after it locked the core itself (desktop lock, sleep, a crashed web process). */
export const LOCK_EVENT = "kinfolio-lock";

const shellReasons: readonly LockReason[] = ["desktop", "sleep", "web-process"];

/** The main layout: sidebar (with 锁定, also Ctrl+L) and the selected page, the toasts at the region's foot. */
function MainLayout() {
  useAutoLock();
  const lockNow = useLockNow();
  const page = usePageStore((s) => s.page);
  const Page = pageEntry(page).view;
  return (
    <div className={styles.layout}>
      <Sidebar onLock={lockNow} />
      <main className={styles.main}>
        <div className={styles.page}>
          <Page key={page} />
        </div>
        <Toasts placement="main" />
      </main>
    </div>
  );
}

/**
 * The root view: the lock screen until the store's view is "main", then the
 * main layout. The session count keys the view, so a return to the lock
 * screen mounts everything afresh. When the shell has locked the core it
 * says so with the "kinfolio-lock" event, and the page shows its lock
 * screen as after the auto-lock, keeping an open editor's draft.
 */
export function AppShell() {
  const view = usePageStore((s) => s.view);
  const session = usePageStore((s) => s.session);

  useEffect(() => {
    const onLock = (event: Event) => {
      const reason = (event as CustomEvent<{ reason?: string }>).detail?.reason;
      const known = shellReasons.find((r) => r === reason) ?? "auto";
      const store = usePageStore.getState();
      if (store.view === "main") store.returnToLockScreen(known);
    };
    window.addEventListener(LOCK_EVENT, onLock);
    return () => window.removeEventListener(LOCK_EVENT, onLock);
  }, []);

  return view === "main" ? <MainLayout key={session} /> : <LockScreen key={session} />;
}
