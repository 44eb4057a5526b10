import { Lock } from "lucide-react";
import { usePageStore } from "../store/page-store";
import { pages } from "./pages";
import { SearchBox } from "./SearchBox";
import styles from "./Sidebar.module.css";

/** The column of the search box, the page entries (the current page's entry marked), and 锁定 at its foot. */
export function Sidebar(props: { onLock: () => void }) {
  const page = usePageStore((s) => s.page);
  const setPage = usePageStore((s) => s.setPage);
  return (
    <nav className={styles.sidebar}>
      <div className={styles.title}>🏥 健康档案</div>
      <SearchBox />
      <div className={styles.entries}>
        {pages.map(({ key, label, icon: Icon }) => (
          <button
            key={key}
            type="button"
            className={styles.entry}
            aria-current={key === page ? "page" : undefined}
            onClick={() => setPage(key)}
          >
            <Icon size={16} aria-hidden />
            {label}
          </button>
        ))}
      </div>
      <button type="button" className={styles.lock} title="立即锁定（Ctrl+L）" aria-keyshortcuts="Control+L" onClick={props.onLock}>
        <Lock size={16} aria-hidden />
        锁定
        <span className={styles.shortcut} aria-hidden>
          Ctrl+L
        </span>
      </button>
    </nav>
  );
}
