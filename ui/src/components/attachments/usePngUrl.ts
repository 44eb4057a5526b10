import { useEffect, useState } from "react";
import { pngBlob } from "./attachmentFiles";

/** An object URL showing a PNG the core drew, made when the picture changes and revoked when it is dropped. */
export function usePngUrl(base64: string | null): string | null {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (base64 === null) {
      setUrl(null);
      return;
    }
    const made = URL.createObjectURL(pngBlob(base64));
    setUrl(made);
    return () => URL.revokeObjectURL(made);
  }, [base64]);
  return url;
}
