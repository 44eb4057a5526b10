import { usePageStore } from "../store/page-store";

/** The error toast: shows the store's error until clicked; above every other layer. */
export function ErrorToast() {
  const error = usePageStore((s) => s.error);
  const setError = usePageStore((s) => s.setError);
  if (!error) return null;
  return (
    <div
      role="alert"
      onClick={() => setError("")}
      style={{
        position: "fixed",
        top: 12,
        right: 12,
        zIndex: 1000,
        padding: "10px 18px",
        borderRadius: 8,
        background: "#ff3b30",
        color: "#fff",
        fontSize: 13,
        cursor: "pointer",
      }}
    >
      {error}
    </div>
  );
}
