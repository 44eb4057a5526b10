// Record types as they cross the command bridge, keys exactly as the core writes them.

export interface FamilyMember {
  id: string;
  name: string;
  gender: string; // "male" | "female"
  birth_date: string; // YYYY-MM-DD or ""
  relationship: string; // "self" | "spouse" | "child" | "parent" | "other"
  is_default: boolean;
  created_at: string;
  // Added later; the core always sends them ("" = unknown). Optional here for callers that build members.
  blood_type?: string; // "A" | "B" | "AB" | "O" | ""
  rh_factor?: string; // "positive" | "negative" | ""
  chronic_conditions?: string;
  emergency_contact_name?: string;
  emergency_contact_relationship?: string;
  emergency_contact_phone?: string;
}

export interface VitalSign {
  id: string;
  member_id: string;
  date: string;
  height: number | null;
  weight: number | null;
  systolic: number | null;
  diastolic: number | null;
  heart_rate: number | null;
  blood_sugar: number | null;
  notes: string;
  created_at: string;
  // Added later; the core always sends them (null / "" = not given). Optional here for callers that build readings.
  temperature?: number | null; // °C
  oxygen_saturation?: number | null; // SpO2 %
  time?: string; // local "HH:MM" or ""
  context?: string; // "fasting" | "after_meal" | "before_sleep" | "other" | ""
}

export interface MedicalRecord {
  id: string;
  member_id: string;
  record_type: string; // "checkup" | "allergy" | "medication" | "vaccine"
  title: string;
  date: string;
  hospital: string;
  doctor: string;
  content: string;
  attachments: string; // a JSON array as text; the page always sends "[]"
  created_at: string;
  updated_at: string;
}

export interface AppSettings {
  auto_lock_minutes: number;
  default_member_id: string;
  // Always sent by the core; optional here until every caller that saves settings sets it (default true).
  lock_on_desktop_lock?: boolean;
}

export interface HealthSummary {
  member_count: number;
  total_records: number;
  total_vitals: number;
  allergies_count: number;
  medications_count: number;
  latest_vitals: VitalSign | null;
}
