import { useEffect, type ComponentType } from "react";
import { listenForDownloadFailures } from "../lib/downloadOutcome";
import { usePageStore } from "../store/page-store";
import { LockScreen } from "../features/lock/LockScreen";
import { useAutoLock } from "../features/lock/useAutoLock";
import { Dashboard } from "../features/dashboard/Dashboard";
import { VitalsPage } from "../features/vitals/VitalsPage";
import { RecordsPage } from "../features/records/RecordsPage";
import { MembersPage } from "../features/members/MembersPage";
import { SettingsPage } from "../features/settings/SettingsPage";
import { Sidebar } from "./Sidebar";
import { ErrorToast } from "./ErrorToast";

const pages: Record<string, ComponentType> = {
  dashboard: Dashboard,
  vitals: VitalsPage,
  records: RecordsPage,
  members: MembersPage,
  settings: SettingsPage,
};

/** The main layout: sidebar and the selected page; an unknown page key shows the dashboard. */
function MainLayout() {
  useAutoLock();
  const page = usePageStore((s) => s.page);
  const Page = pages[page] ?? Dashboard;
  return (
    <div
      style={{
        display: "flex",
        height: "100vh",
        overflow: "hidden",
        background: "var(--bg-primary)",
        color: "var(--text-primary)",
      }}
    >
      <Sidebar />
      <main style={{ flex: 1, minWidth: 0, overflowY: "auto" }}>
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
