import { useEffect } from "react";
import { listenForDownloadFailures } from "../lib/downloadOutcome";
import { usePageStore } from "../store/page-store";
import { LockScreen } from "../features/lock/LockScreen";
import { useAutoLock } from "../features/lock/useAutoLock";
import { ErrorToast } from "../components/ErrorToast";
import { Sidebar } from "./Sidebar";
import { pageEntry } from "./pages";
import styles from "./AppShell.module.css";

/** The main layout: sidebar and the selected page; an unknown page key shows the dashboard. */
function MainLayout() {
  useAutoLock();
  const page = usePageStore((s) => s.page);
  const Page = pageEntry(page).view;
  return (
    <div className={styles.layout}>
      <Sidebar />
      <main className={styles.main}>
        <Page key={page} />
      </main>
    </div>
  );
}

/**
 * The root view: the lock screen until the store's view is "main", then the
 * main layout; the error toast over either. The session count keys the view,
 * so a return to the lock screen mounts everything afresh.
 */
export function AppShell() {
  const view = usePageStore((s) => s.view);
  const session = usePageStore((s) => s.session);
  const setError = usePageStore((s) => s.setError);
  useEffect(() => listenForDownloadFailures(setError), [setError]);
  return (
    <>
      {view === "main" ? <MainLayout key={session} /> : <LockScreen key={session} />}
      <ErrorToast />
    </>
  );
}
