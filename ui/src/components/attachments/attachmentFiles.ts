// What the page knows about attached files before the core sees them: the
// type it declares for a chosen file, the size limit, how a size is said,
// and reading a file's bytes as Base64 for add_attachment.

/** The most bytes one attached file may hold (the core refuses more): 25 MiB. */
export const MAX_ATTACHMENT_BYTES = 25 * 1024 * 1024;

/** What the file input offers. */
export const ATTACHMENT_ACCEPT = "application/pdf,image/jpeg,image/png,image/heic,image/heif,.pdf,.jpg,.jpeg,.png,.heic,.heif";

const TYPES_BY_EXTENSION: Record<string, string> = {
  pdf: "application/pdf",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  png: "image/png",
  heic: "image/heic",
  heif: "image/heif",
};

/**
 * The type a chosen file is stored under: the one the system gave it when
 * it is one the app previews, else the one its extension names, else
 * "application/octet-stream" (stored, shown without preview).
 */
export function attachmentType(file: { name: string; type: string }): string {
  if (Object.values(TYPES_BY_EXTENSION).includes(file.type)) return file.type;
  const extension = file.name.split(".").pop()?.toLowerCase() ?? "";
  return TYPES_BY_EXTENSION[extension] ?? (file.type || "application/octet-stream");
}

/** A size as a person reads it: "820 字节", "34 KB", "2.4 MB" (1 KB = 1024 bytes). */
export function sizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} 字节`;
  if (bytes < 1024 * 1024) return `${Math.round(bytes / 1024)} KB`;
  const mb = bytes / 1024 / 1024;
  return `${mb < 10 ? mb.toFixed(1) : Math.round(mb)} MB`;
}

/** Why a file is not attached, or null when it may be. */
export function attachmentSizeProblem(file: { name: string; size: number }): string | null {
  if (file.size > MAX_ATTACHMENT_BYTES) return `“${file.name}”超过 25 MB，无法添加为附件。`;
  if (file.size === 0) return `“${file.name}”是空文件，未添加。`;
  return null;
}

/** A file's bytes as padded Base64, built in pieces so a large file does not need one huge argument list. */
export async function base64Of(file: Blob): Promise<string> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const piece = 0x8000;
  const parts: string[] = [];
  for (let offset = 0; offset < bytes.length; offset += piece) {
    parts.push(String.fromCharCode(...bytes.subarray(offset, offset + piece)));
  }
  return btoa(parts.join(""));
}

/** A PNG the core drew (Base64) as a Blob the page can show (the window's policy admits blob: images, not data:). */
export function pngBlob(base64: string): Blob {
  return new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], { type: "image/png" });
}
