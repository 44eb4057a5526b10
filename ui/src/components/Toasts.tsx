import { useEffect } from "react";
import { usePageStore } from "../store/page-store";
import styles from "./Toasts.module.css";

/** How long a toast stays before it goes by itself. */
export const TOAST_MS = 8000;

/**
 * The error toast and the passing message (with its action, such as
 * "撤销"), drawn in the flow of the surface they belong to, so they never
 * cover a control: at the foot of the main region, inside the open dialog,
 * or under the lock screen's card. Both go after a few seconds, on their
 * close button, and when the condition they report is gone (a page change,
 * an unlock). Their buttons are in the tab order.
 */
export function Toasts(props: { placement: "main" | "dialog" | "lock" }) {
  const error = usePageStore((s) => s.error);
  const detail = usePageStore((s) => s.errorDetail);
  const notice = usePageStore((s) => s.notice);
  const dialogOpen = usePageStore((s) => s.dialogDepth > 0);
  const setError = usePageStore((s) => s.setError);
  const setNotice = usePageStore((s) => s.setNotice);

  useEffect(() => {
    if (!error) return;
    const timer = setTimeout(() => usePageStore.getState().setError(""), TOAST_MS);
    return () => clearTimeout(timer);
  }, [error, detail]);

  useEffect(() => {
    if (!notice) return;
    const timer = setTimeout(() => {
      if (usePageStore.getState().notice === notice) usePageStore.getState().setNotice(null);
    }, TOAST_MS);
    return () => clearTimeout(timer);
  }, [notice]);

  const here = props.placement === "lock" || (props.placement === "dialog") === dialogOpen;
  if (!here || (!error && !notice)) return null;
  return (
    <div className={styles.toasts} data-placement={props.placement}>
      {error && (
        <div className={styles.toast} data-tone="error">
          <div role="alert" className={styles.text}>
            {error}
            {detail && <span className={styles.detail}>{`（${detail}）`}</span>}
          </div>
          <button type="button" className={styles.close} aria-label="关闭提示" onClick={() => setError("")}>
            ×
          </button>
        </div>
      )}
      {notice && (
        <div className={styles.toast} data-tone="notice">
          <div role="status" className={styles.text}>
            {notice.text}
          </div>
          {notice.action && (
            <button
              type="button"
              className={styles.action}
              onClick={() => {
                setNotice(null);
                notice.action?.run();
              }}
            >
              {notice.action.label}
            </button>
          )}
          <button type="button" className={styles.close} aria-label="关闭提示" onClick={() => setNotice(null)}>
            ×
          </button>
        </div>
      )}
    </div>
  );
}
