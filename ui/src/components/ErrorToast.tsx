import { usePageStore } from "../store/page-store";
import styles from "./ErrorToast.module.css";

/** The error toast: shows the store's error until clicked; above every other layer. */
export function ErrorToast() {
  const error = usePageStore((s) => s.error);
  const setError = usePageStore((s) => s.setError);
  if (!error) return null;
  return (
    <div role="alert" className={styles.toast}>
      <button type="button" className={styles.dismiss} onClick={() => setError("")}>
        {error}
      </button>
    </div>
  );
}
